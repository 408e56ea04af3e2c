#pragma once
// Hands each play event to the trackers the user has switched on. Options are read at
// every event, so a change counts from the next one; a tracker, once made, stays until
// this object goes.
#include <functional>
#include <memory>

#include "tracking/ITracker.h"

class MultiTracker : public ITracker {
public:
    struct Slot {
        std::function<bool()> enabled;                  // read at every event
        std::function<std::unique_ptr<ITracker>()> make;  // on first use; may return null
    };
    struct Config {
        Slot lastFM, messenger, history, online;
        Slot listenBrainz, lastFMApi;  // the web scrobbling services
    };

    explicit MultiTracker(Config config) : m_config(std::move(config)) {}
    // Deletes the trackers in the order Last.fm, local history, messenger, online, then the
    // web scrobbling services.
    ~MultiTracker() override;

    // Forwards to Last.fm, messenger, local history and online, in that order, then to the web
    // scrobbling services, each when on.
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) override;
    const char* GetTrackerName() override { return "Multi Tracker"; }

private:
    void Forward(const Slot& slot, std::unique_ptr<ITracker>& tracker, int action, const TrackerTrackInfo& info,
                 uint32_t time);

    Config m_config;
    std::unique_ptr<ITracker> m_lastFM, m_messenger, m_history, m_online;
    std::unique_ptr<ITracker> m_listenBrainz, m_lastFMApi;
};
