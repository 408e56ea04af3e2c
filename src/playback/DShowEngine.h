#pragma once
// The audio-and-video engine, over libmpv. Video is embedded in the window given by
// SetVideoWindow (a native window id). Plays local files only; its notices are polled on
// Tick, so every event is sent on the thread that drives the engine.
//
// Opening never waits for the player: Open refuses at once only what is plainly not
// playable (a link, nothing at the path) and otherwise returns 1 while the file loads, the
// state being PS_Stalled. Tick then reports the result: MPE_PlayStateChanged once it is
// loaded (playing already when Start came meanwhile), or MPE_Error and then
// MPE_PlayStateChanged with the engine closed when it can't be played. The player itself
// is made on a worker thread, as making one can take a while, and libmpv (about half a
// second to load) starts loading in the background when the engine is made.
#include <chrono>
#include <future>
#include <memory>

#include "platform/mpv/MpvPlayer.h"
#include "playback/MediaPlayerEngine.h"

class DShowEngine : public MediaPlayerEngine, public EngineTickable {
public:
    // Extra player options, e.g. {{"vo","null"},{"ao","null"}} for a machine without
    // display or sound.
    explicit DShowEngine(MpvPlayer::Options options = {});
    ~DShowEngine() override;

    void Tick() override;

    void SetConfig(int, int) override {}
    int GetConfig(int) override { return 0; }
    bool IsConfigSupported(int) override { return false; }
    void SetEventTarget(EventTarget* target) override { m_target = target; }
    EventTarget* GetEventTarget() override { return m_target; }
    int Open(const std::string& location) override;
    void Close() override;
    void Start() override;
    void Pause() override;
    void Stop() override;
    MediaPlayState GetPlayState() override;
    int GetMediaInfo(MediaEngineInfo kind) override;
    std::string GetLocation() override { return m_location; }
    double GetMediaLength() override;
    double GetMediaPos() override;
    void SetMediaPos(double seconds) override;
    void SetVolume(int volume) override;
    int GetVolume() override { return m_volume; }
    void SetMute(bool mute) override;
    bool GetMute() override { return m_mute; }
    bool CanPlay(const std::string& location) override;
    bool IsEnabled() override { return true; }
    int GetReserved() override { return 0; }
    bool HasVideo() override;
    std::string GetEngineName() override { return "Direct Show"; }
    void SetVideoWindow(VideoWindow window) override;
    VideoWindow GetVideoWindow() override { return m_window; }
    void OnSize(int x, int y, int width, int height) override;
    int GetSoundData(MediaEngineSoundData, void*, unsigned) override { return 0; }

private:
    // Whether libmpv is known to be there yet; *ok tells whether it could be loaded.
    bool LibraryKnown(bool* ok);
    // Starts loading m_location (making the player first when needed); Tick finishes it.
    void BeginLoad(bool play);
    // Takes the player made on the worker thread, when it is ready.
    void AdoptNewPlayer();
    void IssueLoad();
    void OpenFailed(const char* why);
    void Send(MediaPlayerEngineEvent event);

    MpvPlayer::Options m_options;
    std::unique_ptr<MpvPlayer> m_player;
    VideoWindow m_playerWindow = 0;  // the window the player was created for
    EventTarget* m_target = nullptr;
    std::string m_location;
    int64_t m_entryId = -1;   // mpv entry of the current medium; notices of others are dropped
    bool m_loaded = false;    // the file is loaded in the player (false after its end)
    bool m_opening = false;   // a load is on its way; Tick reports its result
    bool m_loadIssued = false;  // the load command reached the player
    bool m_startSeen = false;   // the player began our file: its "loaded" notice is ours
    bool m_playWhenOpen = false;  // Start came while opening
    std::chrono::steady_clock::time_point m_openDeadline;
    std::future<bool> m_library;  // libmpv being loaded
    bool m_libraryKnown = false;
    bool m_libraryOk = false;
    std::future<std::unique_ptr<MpvPlayer>> m_making;  // a player being made
    VideoWindow m_makingWindow = 0;
    bool m_stopped = true;    // stopped rather than paused
    bool m_paused = true;
    int m_volume = 80;
    bool m_mute = false;
    VideoWindow m_window = 0;
    int m_rect[4] = {0, 0, 0, 0};
};
