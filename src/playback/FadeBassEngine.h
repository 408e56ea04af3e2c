#pragma once
// Cross-fades by alternating between two BassEngines: closing a track fades it out while
// the next one already plays on the other engine. The end of a track is announced "End"
// milliseconds early so that the player opens the next one while this one still sounds.
//
// Its 200-ms timer runs on the audio output clock from Tick (the UI's timer or the CLI
// loop calls it every few tens of milliseconds), so a rendered cross-fade always comes
// out the same.
#include <array>
#include <memory>

#include "playback/BassEngine.h"
#include "playback/GaplessEngine.h"
#include "playback/MediaPlayerEngine.h"

class FadeBassEngine : public MediaPlayerEngine, public EventTarget, public EngineTickable, public GaplessEngine {
public:
    enum SubState { SS_Playing = 0, SS_Closed = 2, SS_FadingOut = 3 };

    FadeBassEngine();
    ~FadeBassEngine() override;

    void Tick() override;

    int GetCurrentIndex() const { return m_index; }
    BassEngine& GetSubEngine(int index) { return *m_engines[index]; }
    SubState GetSubState(int index) const { return m_state[index]; }

    void SetConfig(int id, int value) override;
    int GetConfig(int id) override;
    bool IsConfigSupported(int id) override;
    void SetEventTarget(EventTarget* target) override { m_outer = target; }
    EventTarget* GetEventTarget() override { return m_outer; }
    int Open(const std::string& location) override;
    void Close() override;
    void Start() override;
    void Pause() override;
    void Stop() override;
    MediaPlayState GetPlayState() override;
    int GetMediaInfo(MediaEngineInfo kind) override;
    std::string GetLocation() override;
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
    bool HasVideo() override { return false; }
    std::string GetEngineName() override { return "Bass-Fade"; }
    void SetVideoWindow(VideoWindow window) override { m_window = window; }
    VideoWindow GetVideoWindow() override { return m_window; }
    void OnSize(int, int, int, int) override {}
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override;

    // GaplessEngine: joins are made on the current sub-engine while no cross-fade is
    // made (cross-fade off, or an end time of 0).
    bool IsGapless() override { return !m_enabled || m_endMs <= 0; }
    bool PrepareNext(const std::string& location) override;
    void CancelNext() override;
    std::string GetPreparedLocation() override { return Current().GetPreparedLocation(); }
    bool TakePrepared(const std::string& location) override;

    // Events of the two sub-engines.
    int OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) override;

    static constexpr double kTimerSeconds = 0.2;

private:
    BassEngine& Current() { return *m_engines[m_index]; }
    void Attach(BassEngine& engine);
    void OnTimer();
    void CloseOther();
    void ForwardFromCurrent(MediaPlayerEngineEvent event, int value);

    std::array<std::unique_ptr<BassEngine>, 2> m_engines;
    int m_index = 0;
    std::array<SubState, 2> m_state{SS_Closed, SS_Closed};
    bool m_enabled = true;
    int m_startMs = 0;
    int m_endMs = 3000;
    int m_volume = 70;
    bool m_mute = false;
    EventTarget* m_outer = nullptr;
    VideoWindow m_window = 0;
    bool m_timerStarted = false;
    double m_lastTimer = 0.0;  // output clock of the last timer round
    // The end of the current track was already announced early: its natural end is not
    // announced a second time.
    bool m_earlyEndSent = false;
};
