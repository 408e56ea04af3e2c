/*
 * An ITracker that hands counted plays to a LastFMServices it never deletes; a null services
 * pointer makes every submission a no-op.
 */
#pragma once
// Queues each counted play for submission to Last.fm.
#include "tracking/ITracker.h"

class LastFMServices;

class LastFMAdapterTracker : public ITracker {
public:
    explicit LastFMAdapterTracker(LastFMServices* services) : m_services(services) {}
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) override;
    const char* GetTrackerName() override { return "LastFM Scrobbler"; }

private:
    LastFMServices* m_services;
};
