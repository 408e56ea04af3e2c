/*
 * Wraps one libmpv handle, with every libmpv function reached through a table of pointers bound
 * from the shared library on first use. Api() builds that table once; Available, Create and
 * ErrorText check its loaded flag, while the instance methods call through it unchecked, since a
 * player exists only when Create succeeded. Create sets fixed options, then the caller's,
 * initialises, and subscribes to the pause property. NextEvent turns libmpv events into the small
 * Event struct, skipping the ones of no interest.
 */
#include "platform/mpv/MpvPlayer.h"

#include <clocale>

#include <mpv/client.h>

#include "platform/log/PlatformLog.h"
#include "platform/dl/SharedLibrary.h"

namespace {
// The handle is stored as void* so the header needs no libmpv types.
mpv_handle* H(void* p) { return static_cast<mpv_handle*>(p); }

// libmpv pulls in a couple of hundred shared libraries; linking it made every start of the
// program (harmoria-cli included) pay for them. It is opened on first use instead, so only
// playing a video costs that. The header still gives the types and constants.
#define HARMORIA_MPV_FUNCTIONS(X)                                                                \
    X(mpv_create) X(mpv_initialize) X(mpv_terminate_destroy) X(mpv_set_option_string) X(mpv_error_string) \
    X(mpv_observe_property) X(mpv_command) X(mpv_set_property) X(mpv_get_property)                   \
    X(mpv_get_property_string) X(mpv_free) X(mpv_wait_event)

struct MpvApi {
// One function-pointer member per listed name, typed from the declaration in mpv/client.h.
#define HARMORIA_MPV_MEMBER(name) decltype(&::name) name = nullptr;
    HARMORIA_MPV_FUNCTIONS(HARMORIA_MPV_MEMBER)
#undef HARMORIA_MPV_MEMBER
    bool loaded = false;
    std::string error;
};

MpvApi LoadMpv() {
    MpvApi api;
    // Kept open for the life of the process: mpv's own threads may outlive any one player.
    static SharedLibrary lib({"libmpv.so.2"});
// Binds each listed name to its member of api.
#define HARMORIA_MPV_BIND(name) lib.Bind(#name, &api.name);
    HARMORIA_MPV_FUNCTIONS(HARMORIA_MPV_BIND)
#undef HARMORIA_MPV_BIND
    api.loaded = lib.Ok();
    api.error = lib.Error();
    return api;
}

// Loaded once, thread-safely, on first call; logs once when it cannot be.
const MpvApi& Api() {
    // A function-local static is initialised once even when several threads call at the same time,
    // so the failure is logged once.
    static const MpvApi api = [] {
        MpvApi a = LoadMpv();
        if (!a.loaded) PlatformLog::Write("@0 MpvPlayer::Load. %s\r\n", a.error.c_str());
        return a;
    }();
    return api;
}
}  // namespace

bool MpvPlayer::Available(std::string* error) {
    const MpvApi& api = Api();
    if (!api.loaded && error) *error = api.error;
    return api.loaded;
}

std::unique_ptr<MpvPlayer> MpvPlayer::Create(const Options& options, std::string* error) {
    // libmpv refuses to start unless numbers are formatted the "C" way; a Qt program has
    // switched LC_NUMERIC to the user's locale by now.
    const MpvApi& api = Api();
    if (!api.loaded) {
        if (error) *error = api.error;
        return nullptr;
    }
    // Reset just before mpv_create, after confirming libmpv is loaded.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* h = api.mpv_create();
    if (!h) {
        if (error) *error = "mpv_create failed";
        return nullptr;
    }
    // A media engine, not a user-facing player: no user config, scripts, key bindings,
    // terminal output or downloader helpers.
    const Options fixed = {{"config", "no"},         {"load-scripts", "no"},
                           {"terminal", "no"},       {"input-default-bindings", "no"},
                           {"input-vo-keyboard", "no"}, {"ytdl", "no"},
                           {"idle", "yes"},          {"keep-open", "no"},
                           {"force-window", "no"},   {"osc", "no"}};
    // The fixed options are set first, so a caller's option of the same name is set later; a
    // failing fixed option is ignored, a failing caller option ends creation.
    for (const Options* list : {&fixed, &options}) {
        for (const auto& [name, value] : *list) {
            int rc = api.mpv_set_option_string(h, name.c_str(), value.c_str());
            if (rc < 0 && list == &options) {
                if (error) *error = "option " + name + ": " + api.mpv_error_string(rc);
                api.mpv_terminate_destroy(h);
                return nullptr;
            }
        }
    }
    int rc = api.mpv_initialize(h);
    if (rc < 0) {
        if (error) *error = std::string("mpv_initialize: ") + api.mpv_error_string(rc);
        api.mpv_terminate_destroy(h);
        return nullptr;
    }
    // Reply id 1; NextEvent recognises the change by the property name and format instead.
    api.mpv_observe_property(h, 1, "pause", MPV_FORMAT_FLAG);
    return std::unique_ptr<MpvPlayer>(new MpvPlayer(h));
}

MpvPlayer::~MpvPlayer() {
    if (m_handle) Api().mpv_terminate_destroy(H(m_handle));
}

bool MpvPlayer::LoadFile(const std::string& path) {
    // "replace" stops the current file and starts this one.
    const char* cmd[] = {"loadfile", path.c_str(), "replace", nullptr};
    return Api().mpv_command(H(m_handle), cmd) >= 0;
}

bool MpvPlayer::StopPlayback() {
    const char* cmd[] = {"stop", nullptr};
    return Api().mpv_command(H(m_handle), cmd) >= 0;
}

// Seeking is done by writing the absolute time-pos property in seconds.
bool MpvPlayer::Seek(double seconds) { return SetDouble("time-pos", seconds); }

bool MpvPlayer::SetFlag(const char* name, bool value) {
    int flag = value ? 1 : 0;
    return Api().mpv_set_property(H(m_handle), name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvPlayer::GetFlag(const char* name, bool* value) {
    int flag = 0;
    if (Api().mpv_get_property(H(m_handle), name, MPV_FORMAT_FLAG, &flag) < 0) return false;
    *value = flag != 0;
    return true;
}

bool MpvPlayer::SetDouble(const char* name, double value) {
    return Api().mpv_set_property(H(m_handle), name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool MpvPlayer::GetDouble(const char* name, double* value) {
    return Api().mpv_get_property(H(m_handle), name, MPV_FORMAT_DOUBLE, value) >= 0;
}

bool MpvPlayer::GetInt(const char* name, int64_t* value) {
    return Api().mpv_get_property(H(m_handle), name, MPV_FORMAT_INT64, value) >= 0;
}

bool MpvPlayer::GetString(const char* name, std::string* value) {
    // The returned string belongs to libmpv and must go back through mpv_free after it is copied.
    char* s = Api().mpv_get_property_string(H(m_handle), name);
    if (!s) return false;
    *value = s;
    Api().mpv_free(s);
    return true;
}

bool MpvPlayer::NextEvent(double timeoutSeconds, Event* out) {
    for (;;) {
        mpv_event* ev = Api().mpv_wait_event(H(m_handle), timeoutSeconds);
        // MPV_EVENT_NONE is what mpv_wait_event returns when the timeout passes with nothing
        // queued.
        if (!ev || ev->event_id == MPV_EVENT_NONE) return false;
        Event e;
        switch (ev->event_id) {
        case MPV_EVENT_START_FILE:
            e.kind = Event::StartFile;
            e.entryId = static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            e.kind = Event::FileLoaded;
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(ev->data);
            e.entryId = end->playlist_entry_id;
            e.error = end->error;
            // Every other end reason, quit included, is reported as EndStopped.
            switch (end->reason) {
            case MPV_END_FILE_REASON_EOF: e.kind = Event::EndOfFile; break;
            case MPV_END_FILE_REASON_ERROR: e.kind = Event::EndError; break;
            case MPV_END_FILE_REASON_REDIRECT: e.kind = Event::EndRedirect; break;
            default: e.kind = Event::EndStopped; break;
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto* prop = static_cast<mpv_event_property*>(ev->data);
            // Changes to any other property are skipped, as are pause values not in flag format.
            if (prop->format != MPV_FORMAT_FLAG || std::string(prop->name) != "pause") continue;
            e.kind = Event::PauseChanged;
            e.paused = *static_cast<int*>(prop->data) != 0;
            break;
        }
        case MPV_EVENT_LOG_MESSAGE:
        case MPV_EVENT_IDLE:
        case MPV_EVENT_TICK:
        case MPV_EVENT_AUDIO_RECONFIG:
        case MPV_EVENT_VIDEO_RECONFIG:
        case MPV_EVENT_PLAYBACK_RESTART:
        case MPV_EVENT_SEEK:
            // Chatter we have no use for: keep looking.
            if (timeoutSeconds > 0) timeoutSeconds = 0;
            continue;
        default:
            // Events not named above are passed on as Other.
            e.kind = Event::Other;
            break;
        }
        *out = e;
        return true;
    }
}

std::string MpvPlayer::ErrorText(int error) {
    const MpvApi& api = Api();
    // Without the library only the numeric code can be shown: -13 gives "mpv error -13".
    return api.loaded ? api.mpv_error_string(error) : "mpv error " + std::to_string(error);
}
