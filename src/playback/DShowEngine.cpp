#include "playback/DShowEngine.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <unistd.h>

#include "core/Qlog.h"

namespace {
// How long Open waits for the player to load a file before giving up.
constexpr double kOpenTimeoutSeconds = 10.0;

// The player's volume scale: v (0-100) is an attenuation of (v/100)^0.1 x 10000 - 10000
// hundredths of a dB. libmpv's volume property is cubic in amplitude, so convert.
double MpvVolume(int v) {
    if (v <= 0) return 0.0;
    double hundredthsDb = std::pow(v / 100.0, 0.1) * 10000.0 - 10000.0;
    double amplitude = std::pow(10.0, hundredthsDb / 100.0 / 20.0);
    return 100.0 * std::cbrt(amplitude);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Local files only: a link that happens to end in ".mp3" is not ours to fetch.
bool IsLocal(const std::string& location) {
    auto scheme = location.find("://");
    if (scheme == std::string::npos) return true;
    return Lower(location.substr(0, scheme)) == "file";
}
}  // namespace

DShowEngine::DShowEngine(MpvPlayer::Options options)
    : m_options(std::move(options)) {}

bool DShowEngine::LibraryKnown(bool* ok) {
    // libmpv (and all it pulls in) is loaded when a file first asks for it, in the
    // background: audio-only use never pays for it.
    if (!m_libraryKnown && !m_library.valid())
        m_library = std::async(std::launch::async, [] { return MpvPlayer::Available(); });
    if (!m_libraryKnown && m_library.valid() &&
        m_library.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        m_libraryOk = m_library.get();
        m_libraryKnown = true;
    }
    *ok = m_libraryOk;
    return m_libraryKnown;
}

DShowEngine::~DShowEngine() {
    m_target = nullptr;
    Close();
    // A player still being made is waited for: its thread must not outlive the engine.
    if (m_making.valid()) m_making.wait();
    m_player.reset();
}

bool DShowEngine::CanPlay(const std::string& location) {
    if (location.size() < 4) return false;
    std::string ext = Lower(location.substr(location.size() - 4));
    if (std::string(".mp3.mp2.mpgmpeg.avi.asf.wma.wmv").find(ext) == std::string::npos) return false;
    // Without libmpv this engine plays nothing; the multi-engine moves on to the next one.
    // While it is still loading the answer is yes: an open then fails in the background.
    bool ok = false;
    return !LibraryKnown(&ok) || ok;
}

void DShowEngine::BeginLoad(bool play) {
    m_opening = true;
    m_loadIssued = false;
    m_loaded = false;
    m_playWhenOpen = play;
    m_entryId = -1;
    m_openDeadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(kOpenTimeoutSeconds));
    if (m_player && m_playerWindow == m_window) {
        IssueLoad();
        return;
    }
    if (m_making.valid()) return;  // the player on its way is taken by Tick
    m_player.reset();
    MpvPlayer::Options options = m_options;
    if (m_window != 0) options.emplace_back("wid", std::to_string(m_window));
    m_makingWindow = m_window;
    m_making = std::async(std::launch::async, [options] {
        std::string error;
        auto player = MpvPlayer::Create(options, &error);
        if (!player) TRACE("@0 DShowEngine::EnsurePlayer. %s\r\n", error.c_str());
        return player;
    });
}

void DShowEngine::AdoptNewPlayer() {
    if (!m_making.valid() || m_making.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    m_player = m_making.get();
    m_playerWindow = m_makingWindow;
    if (m_player) {
        m_player->SetDouble("volume", MpvVolume(m_volume));
        m_player->SetFlag("mute", m_mute);
    }
    if (!m_opening) return;
    if (!m_player) {
        OpenFailed("no player");
        return;
    }
    if (m_playerWindow != m_window) {
        BeginLoad(m_playWhenOpen);  // the window changed meanwhile: make one for it
        return;
    }
    IssueLoad();
}

void DShowEngine::IssueLoad() {
    m_player->SetFlag("pause", !m_playWhenOpen);
    m_paused = !m_playWhenOpen;
    m_loadIssued = true;
    m_startSeen = false;
    if (!m_player->LoadFile(m_location)) {
        OpenFailed("the load was refused");
        return;
    }
    // Replacing leaves our file alone in the player's list: its id tells our notices from
    // those of a file closed just before, still queued.
    int64_t id = -1;
    m_entryId = m_player->GetInt("playlist/0/id", &id) ? id : -1;
}

void DShowEngine::OpenFailed(const char* why) {
    TRACE("@3 DShowEngine::Open. Cannot render %s (%s)\r\n", m_location.c_str(), why);
    if (m_player && m_loadIssued) m_player->StopPlayback();  // a play list file expands into entries: not ours
    m_opening = false;
    m_loadIssued = false;
    m_loaded = false;
    m_entryId = -1;
    m_location.clear();
    m_stopped = true;
    Send(MPE_Error);
    Send(MPE_PlayStateChanged);
}

int DShowEngine::Open(const std::string& location) {
    Close();
    if (location.empty() || !IsLocal(location)) return 0;
    // What is plainly missing is refused now; everything else is the player's to judge.
    if (location.find("://") == std::string::npos && access(location.c_str(), R_OK) != 0) return 0;
    bool available = false;
    if (LibraryKnown(&available) && !available) return 0;
    m_location = location;
    m_stopped = true;
    BeginLoad(false);
    return m_location.empty() ? 0 : 1;
}

void DShowEngine::Close() {
    if (m_location.empty()) return;
    if (m_player && (m_loaded || m_loadIssued)) m_player->StopPlayback();
    m_location.clear();
    m_entryId = -1;  // anything the player still reports about it is dropped
    m_loaded = false;
    m_opening = false;
    m_loadIssued = false;
    m_playWhenOpen = false;
    m_stopped = true;
    Send(MPE_PlayStateChanged);
}

void DShowEngine::Start() {
    if (m_location.empty()) return;
    if (m_opening) {
        m_playWhenOpen = true;  // played as soon as it is loaded
        return;
    }
    if (!m_loaded) {
        // After its end the file is loaded again, in the background like an open.
        BeginLoad(true);
        return;
    }
    if (!m_player->SetFlag("pause", false)) {
        TRACE("@0DShowEngine::Start Failed\r\n");
        Send(MPE_Error);
        return;
    }
    m_paused = false;
    m_stopped = false;
    Send(MPE_PlayStateChanged);
}

void DShowEngine::Pause() {
    if (m_opening) m_playWhenOpen = false;
    if (m_location.empty() || !m_player || !m_loaded) return;
    if (!m_player->SetFlag("pause", true)) {
        TRACE("@0DShowEngine::Pause Failed\r\n");
        Send(MPE_Error);
        return;
    }
    m_paused = true;
    Send(MPE_PlayStateChanged);
}

void DShowEngine::Stop() {
    if (m_location.empty()) return;
    m_playWhenOpen = false;
    if (m_player && m_loaded) {
        m_player->SetFlag("pause", true);
        m_player->Seek(0.0);
    }
    m_paused = true;
    m_stopped = true;
    Send(MPE_PlayStateChanged);
}

MediaPlayState DShowEngine::GetPlayState() {
    if (m_location.empty()) return PS_Closed;
    if (m_opening) return PS_Stalled;  // waiting for the file to load
    if (m_stopped || !m_loaded) return PS_Stopped;
    if (m_paused) return GetMediaPos() <= 0.0 ? PS_Stopped : PS_Paused;
    return PS_Playing;
}

void DShowEngine::Tick() {
    AdoptNewPlayer();
    if (!m_player) return;
    MpvPlayer::Event e;
    while (m_player->NextEvent(0.0, &e)) {
        if (e.kind == MpvPlayer::Event::Other) {
            TRACE("@3 DShowEngine::OnGraphEvent. Unhandled\n");
            continue;
        }
        if (m_opening && m_loadIssued) {
            if (e.kind == MpvPlayer::Event::StartFile) {
                if (m_entryId < 0) m_entryId = e.entryId;
                m_startSeen = m_startSeen || e.entryId == m_entryId;
                continue;
            }
            if (e.kind == MpvPlayer::Event::FileLoaded && m_startSeen) {
                m_opening = false;
                m_loadIssued = false;
                m_loaded = true;
                m_stopped = !m_playWhenOpen;
                if (m_playWhenOpen) m_paused = !m_player->SetFlag("pause", false);
                m_playWhenOpen = false;
                Send(MPE_PlayStateChanged);
                continue;
            }
        }
        if (m_entryId < 0 || e.entryId != m_entryId) continue;
        switch (e.kind) {
        case MpvPlayer::Event::EndOfFile:
        case MpvPlayer::Event::EndError:
        case MpvPlayer::Event::EndRedirect:
        case MpvPlayer::Event::EndStopped:
            if (m_opening) {
                if (e.kind == MpvPlayer::Event::EndError)
                    TRACE("@3 DShowEngine::Open. %s\r\n", MpvPlayer::ErrorText(e.error).c_str());
                OpenFailed("not loaded");
                return;
            }
            if (e.kind == MpvPlayer::Event::EndOfFile) {
                m_loaded = false;
                m_stopped = true;
                Send(MPE_ReachedEnd);
            } else if (e.kind == MpvPlayer::Event::EndError) {
                m_loaded = false;
                m_stopped = true;
                TRACE("@0 DShowEngine::OnGraphEvent. %s\r\n", MpvPlayer::ErrorText(e.error).c_str());
                Send(MPE_Error);
            }
            break;
        default:
            break;
        }
    }
    if (m_opening && std::chrono::steady_clock::now() >= m_openDeadline) {
        TRACE("@0 DShowEngine::Open. Timed out\r\n");
        OpenFailed("timed out");
    }
}

int DShowEngine::GetMediaInfo(MediaEngineInfo kind) {
    if (!m_player || !m_loaded) return 0;
    int64_t v = 0;
    switch (kind) {
    case MEI_Channels: return m_player->GetInt("audio-params/channel-count", &v) ? static_cast<int>(v) : 0;
    case MEI_SampleRate: return m_player->GetInt("audio-params/samplerate", &v) ? static_cast<int>(v) : 0;
    case MEI_OriginalBits: {
        std::string format;
        if (!m_player->GetString("audio-params/format", &format)) return 0;
        if (format.rfind("u8", 0) == 0) return 8;
        if (format.rfind("s16", 0) == 0) return 16;
        if (format.rfind("s32", 0) == 0 || format.rfind("float", 0) == 0) return 32;
        if (format.rfind("double", 0) == 0 || format.rfind("s64", 0) == 0) return 64;
        return 0;
    }
    }
    return 0;
}

double DShowEngine::GetMediaLength() {
    double v = 0.0;
    if (!m_player || !m_loaded || !m_player->GetDouble("duration", &v)) return 0.0;
    return std::max(0.0, v);
}

double DShowEngine::GetMediaPos() {
    double v = 0.0;
    if (!m_player || !m_loaded || !m_player->GetDouble("time-pos", &v)) return 0.0;
    return std::max(0.0, v);
}

void DShowEngine::SetMediaPos(double seconds) {
    if (!m_player || !m_loaded) return;
    m_player->Seek(std::max(0.0, seconds));
}

void DShowEngine::SetVolume(int volume) {
    m_volume = std::clamp(volume, 0, 100);
    if (m_player) m_player->SetDouble("volume", MpvVolume(m_volume));
}

void DShowEngine::SetMute(bool mute) {
    m_mute = mute;
    if (m_player) m_player->SetFlag("mute", mute);
}

bool DShowEngine::HasVideo() {
    int64_t id = 0;
    return m_player && m_loaded && m_player->GetInt("current-tracks/video/id", &id);
}

void DShowEngine::SetVideoWindow(VideoWindow window) {
    // The player embeds into a window fixed at creation; a new window takes effect with
    // the next medium.
    m_window = window;
}

void DShowEngine::OnSize(int x, int y, int width, int height) {
    // The player follows the size of the window it is embedded in; the host resizes that.
    m_rect[0] = x;
    m_rect[1] = y;
    m_rect[2] = width;
    m_rect[3] = height;
}

void DShowEngine::Send(MediaPlayerEngineEvent event) {
    if (m_target) m_target->OnEvent(event, 0, this);
}
