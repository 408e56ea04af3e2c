#pragma once
// The application's one media player. It owns its engine, list and visualization, turns
// commands into engine calls and moves on when the engine reports the end of a medium.
// Everything runs on the thread that drives it (the UI thread, or the CLI loop), which
// also calls Tick.
#include "playback/EventTarget.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"

class Transmitter;

class HarmoriaPlayer : public MediaPlayer, public EventTarget, public EngineTickable {
public:
    // `bus` (not owned, may be null) hears AMSG_NewTrackStarted and AMSG_PlayStateChanged.
    explicit HarmoriaPlayer(Transmitter* bus = nullptr);
    // Deletes the visualization, the list and the engine, in that order.
    ~HarmoriaPlayer() override;
    HarmoriaPlayer(const HarmoriaPlayer&) = delete;
    HarmoriaPlayer& operator=(const HarmoriaPlayer&) = delete;

    void SetEngine(std::unique_ptr<MediaPlayerEngine> engine) override;
    void SetPlayList(std::unique_ptr<MediaPlayList> list) override;
    void SetVisualization(std::unique_ptr<MediaVisualization> vis) override;
    // An M3U list (".m3u", ".m3u8") stands for its entries: they are played or inserted.
    int Play(const std::string& location) override;
    int Enqueue(const std::string& location) override;
    int InsertMedia(const std::string& location, int index) override;
    int OpenTrack(int index) override;
    void Start() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    MediaPlayerEngine* GetEngine() override { return m_engine.get(); }
    MediaPlayList* GetPlayList() override { return m_list.get(); }
    MediaVisualization* GetVisualization() override { return m_vis.get(); }

    int OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) override;
    // Drives the engine's timers and queued notices, and keeps the next item of the list
    // prepared in a gapless engine once the current one is within kArmLeadSeconds of its
    // end: armed when the list has a next item, armed anew when an edit or a mode change
    // makes it another, dropped when there is none.
    void Tick() override;

    static constexpr double kArmLeadSeconds = 10.0;

private:
    void ArmNext();

    Transmitter* m_bus;
    // Per opened track: "Auto Continue" draws its next track (appending it) only once,
    // and a location the engine refused to prepare is not tried again.
    bool m_autoDrawn = false;
    std::string m_refusedNext;
    std::unique_ptr<MediaPlayerEngine> m_engine;
    std::unique_ptr<MediaPlayList> m_list;
    std::unique_ptr<MediaVisualization> m_vis;
};
