#pragma once
// The engine that plays nothing: it stands in where no real engine holds a medium, so
// callers never test for a missing engine. Opens nothing, answers every query with its
// idle value, and only remembers volume, mute and the video window.
#include "playback/MediaPlayerEngine.h"

class NullEngine : public MediaPlayerEngine {
public:
    void SetConfig(int, int) override {}
    int GetConfig(int) override { return 0; }
    bool IsConfigSupported(int) override { return false; }
    void SetEventTarget(EventTarget* target) override { m_target = target; }
    EventTarget* GetEventTarget() override { return m_target; }
    int Open(const std::string&) override { return 0; }
    void Close() override {}
    void Start() override {}
    void Pause() override {}
    void Stop() override {}
    MediaPlayState GetPlayState() override { return PS_Closed; }
    int GetMediaInfo(MediaEngineInfo) override { return 0; }
    std::string GetLocation() override { return {}; }
    double GetMediaLength() override { return 0.0; }
    double GetMediaPos() override { return 0.0; }
    void SetMediaPos(double) override {}
    void SetVolume(int volume) override;
    int GetVolume() override { return m_volume; }
    void SetMute(bool mute) override { m_mute = mute; }
    bool GetMute() override { return m_mute; }
    bool CanPlay(const std::string&) override { return false; }
    bool IsEnabled() override { return true; }
    int GetReserved() override { return 0; }
    bool HasVideo() override { return false; }
    std::string GetEngineName() override { return "NULL"; }
    void SetVideoWindow(VideoWindow window) override { m_window = window; }
    VideoWindow GetVideoWindow() override { return m_window; }
    void OnSize(int, int, int, int) override {}
    int GetSoundData(MediaEngineSoundData, void*, unsigned) override { return 0; }

private:
    EventTarget* m_target = nullptr;
    int m_volume = 80;
    bool m_mute = false;
    VideoWindow m_window = 0;
};
