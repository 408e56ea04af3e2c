#pragma once
// The audio-and-video engine, over libmpv. Video is embedded in the window given by
// SetVideoWindow (a native window id). Plays local files only; its notices are polled on
// Tick, so every event is sent on the thread that drives the engine.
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
    bool EnsurePlayer();
    bool LoadCurrent(bool paused);
    void HandleEvent(const MpvPlayer::Event& e);
    void Send(MediaPlayerEngineEvent event);

    MpvPlayer::Options m_options;
    std::unique_ptr<MpvPlayer> m_player;
    VideoWindow m_playerWindow = 0;  // the window the player was created for
    EventTarget* m_target = nullptr;
    std::string m_location;
    int64_t m_entryId = -1;   // mpv entry of the current medium; notices of others are dropped
    bool m_loaded = false;    // the file is loaded in the player (false after its end)
    bool m_stopped = true;    // stopped rather than paused
    bool m_paused = true;
    int m_volume = 80;
    bool m_mute = false;
    VideoWindow m_window = 0;
    int m_rect[4] = {0, 0, 0, 0};
};
