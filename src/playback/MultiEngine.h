#pragma once
// Holds a list of engines and, for each medium, picks the first one that opens it. The
// player sees only this engine. Events reach the outer target only from the active engine.
#include <memory>
#include <vector>

#include "playback/GaplessEngine.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/NullEngine.h"

class MultiEngine : public MediaPlayerEngine, public EventTarget, public EngineTickable, public GaplessEngine {
public:
    MultiEngine();
    ~MultiEngine() override;

    // Takes ownership; engines are asked in the order they were added.
    void AddEngine(std::unique_ptr<MediaPlayerEngine> engine);
    size_t GetEngineCount() const { return m_engines.size(); }
    MediaPlayerEngine* GetEngine(size_t index) const;
    // The engine holding the current medium, or null.
    MediaPlayerEngine* GetActiveEngine() const;

    // Drives the timers and posted notices of every engine (also of one that fades out
    // while another is active).
    void Tick() override;

    // MediaPlayerEngine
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
    int GetReserved() override;
    bool HasVideo() override;
    std::string GetEngineName() override;
    void SetVideoWindow(VideoWindow window) override;
    VideoWindow GetVideoWindow() override { return m_window; }
    void OnSize(int x, int y, int width, int height) override;
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override;

    // GaplessEngine, through the active engine. A location is prepared only when the
    // engine that would open it is the active one; Open of the prepared location takes
    // it over without closing first.
    bool IsGapless() override;
    bool PrepareNext(const std::string& location) override;
    void CancelNext() override;
    std::string GetPreparedLocation() override;
    bool TakePrepared(const std::string& location) override;

    // EventTarget
    int OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) override;

private:
    MediaPlayerEngine& Active() { return m_active ? *m_active : m_none; }
    bool TryOpen(MediaPlayerEngine& engine, const std::string& location);
    GaplessEngine* ActiveGapless() const { return dynamic_cast<GaplessEngine*>(m_active); }

    std::vector<std::unique_ptr<MediaPlayerEngine>> m_engines;
    MediaPlayerEngine* m_active = nullptr;
    NullEngine m_none;
    EventTarget* m_outer = nullptr;
    VideoWindow m_window = 0;
    int m_volume = 80;
    bool m_mute = false;
};
