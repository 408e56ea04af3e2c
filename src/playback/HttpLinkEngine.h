#pragma once
// Plays web links by handing them to the user interface, which shows the page. The
// engine itself makes no network request.
#include <functional>

#include "playback/MediaPlayerEngine.h"

class HttpLinkEngine : public MediaPlayerEngine {
public:
    // Called with the link when it starts; the owner posts AMSG_WebLinkStarted with it.
    using LinkStartedFn = std::function<void(const std::string& url)>;
    explicit HttpLinkEngine(LinkStartedFn onLinkStarted = {});
    ~HttpLinkEngine() override = default;

    void SetLinkStartedHandler(LinkStartedFn fn) { m_onLinkStarted = std::move(fn); }
    // True for "http://..." and "https://..." in any case; nothing else is handed out.
    static bool IsWebLink(const std::string& location);

    void SetConfig(int, int) override {}
    int GetConfig(int) override { return 0; }
    bool IsConfigSupported(int) override { return false; }
    void SetEventTarget(EventTarget* target) override { m_target = target; }
    EventTarget* GetEventTarget() override { return m_target; }
    int Open(const std::string& location) override;
    void Close() override;
    void Start() override;
    void Pause() override {}
    void Stop() override {}
    MediaPlayState GetPlayState() override { return m_state; }
    int GetMediaInfo(MediaEngineInfo) override { return 0; }
    std::string GetLocation() override { return m_url; }
    double GetMediaLength() override { return 0.0; }
    double GetMediaPos() override { return 0.0; }
    void SetMediaPos(double) override {}
    void SetVolume(int volume) override;
    int GetVolume() override { return m_volume; }
    void SetMute(bool mute) override { m_mute = mute; }
    bool GetMute() override { return m_mute; }
    bool CanPlay(const std::string& location) override { return IsWebLink(location); }
    bool IsEnabled() override { return true; }
    int GetReserved() override { return 0; }
    bool HasVideo() override { return true; }
    std::string GetEngineName() override { return "HttpLink"; }
    void SetVideoWindow(VideoWindow window) override { m_window = window; }
    VideoWindow GetVideoWindow() override { return m_window; }
    void OnSize(int, int, int, int) override {}
    int GetSoundData(MediaEngineSoundData, void*, unsigned) override { return 0; }

private:
    void SendPlayStateChanged();

    LinkStartedFn m_onLinkStarted;
    EventTarget* m_target = nullptr;
    std::string m_url;
    MediaPlayState m_state = PS_Closed;
    int m_volume = 80;
    bool m_mute = false;
    VideoWindow m_window = 0;
};
