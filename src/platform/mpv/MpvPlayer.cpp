#include "platform/mpv/MpvPlayer.h"

#include <clocale>

#include <mpv/client.h>

namespace {
mpv_handle* H(void* p) { return static_cast<mpv_handle*>(p); }
}  // namespace

std::unique_ptr<MpvPlayer> MpvPlayer::Create(const Options& options, std::string* error) {
    // libmpv refuses to start unless numbers are formatted the "C" way; a Qt program has
    // switched LC_NUMERIC to the user's locale by now.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* h = mpv_create();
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
    for (const Options* list : {&fixed, &options}) {
        for (const auto& [name, value] : *list) {
            int rc = mpv_set_option_string(h, name.c_str(), value.c_str());
            if (rc < 0 && list == &options) {
                if (error) *error = "option " + name + ": " + mpv_error_string(rc);
                mpv_terminate_destroy(h);
                return nullptr;
            }
        }
    }
    int rc = mpv_initialize(h);
    if (rc < 0) {
        if (error) *error = std::string("mpv_initialize: ") + mpv_error_string(rc);
        mpv_terminate_destroy(h);
        return nullptr;
    }
    mpv_observe_property(h, 1, "pause", MPV_FORMAT_FLAG);
    return std::unique_ptr<MpvPlayer>(new MpvPlayer(h));
}

MpvPlayer::~MpvPlayer() {
    if (m_handle) mpv_terminate_destroy(H(m_handle));
}

bool MpvPlayer::LoadFile(const std::string& path) {
    const char* cmd[] = {"loadfile", path.c_str(), "replace", nullptr};
    return mpv_command(H(m_handle), cmd) >= 0;
}

bool MpvPlayer::StopPlayback() {
    const char* cmd[] = {"stop", nullptr};
    return mpv_command(H(m_handle), cmd) >= 0;
}

bool MpvPlayer::Seek(double seconds) { return SetDouble("time-pos", seconds); }

bool MpvPlayer::SetFlag(const char* name, bool value) {
    int flag = value ? 1 : 0;
    return mpv_set_property(H(m_handle), name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvPlayer::GetFlag(const char* name, bool* value) {
    int flag = 0;
    if (mpv_get_property(H(m_handle), name, MPV_FORMAT_FLAG, &flag) < 0) return false;
    *value = flag != 0;
    return true;
}

bool MpvPlayer::SetDouble(const char* name, double value) {
    return mpv_set_property(H(m_handle), name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool MpvPlayer::GetDouble(const char* name, double* value) {
    return mpv_get_property(H(m_handle), name, MPV_FORMAT_DOUBLE, value) >= 0;
}

bool MpvPlayer::GetInt(const char* name, int64_t* value) {
    return mpv_get_property(H(m_handle), name, MPV_FORMAT_INT64, value) >= 0;
}

bool MpvPlayer::GetString(const char* name, std::string* value) {
    char* s = mpv_get_property_string(H(m_handle), name);
    if (!s) return false;
    *value = s;
    mpv_free(s);
    return true;
}

bool MpvPlayer::NextEvent(double timeoutSeconds, Event* out) {
    for (;;) {
        mpv_event* ev = mpv_wait_event(H(m_handle), timeoutSeconds);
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
            e.kind = Event::Other;
            break;
        }
        *out = e;
        return true;
    }
}

std::string MpvPlayer::ErrorText(int error) { return mpv_error_string(error); }
