#pragma once
// Writes each counted play into the play history of the library.
#include "tracking/ITracker.h"

class SQLManager;

class LocalHistoryTracker : public ITracker {
public:
    explicit LocalHistoryTracker(SQLManager* sql) : m_sql(sql) {}
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) override;
    const char* GetTrackerName() override { return "Local History"; }

private:
    SQLManager* m_sql;
};
