#pragma once
// "LRCL": lyrics (kind 5) from the open lyrics database, found by artist, title, album and
// length; time-synced lyrics, when the database has them, come along (SyncedLyrics::Source).
// An instrumental track is answered with "[Instrumental]".
#include <string>

#include "info/ServiceInfoProvider.h"
#include "info/SyncedLyrics.h"

class LrclibProvider : public ServiceInfoProvider, public SyncedLyrics::Source {
public:
    static const char* const DefaultServer;  // "https://lrclib.net"
    static const char* const ServerSetting;  // "Server"
    static const char* const InstrumentalText;
    // A record's length may differ from the track's by this much.
    static const int LengthTolerance = 2;

    LrclibProvider();

    IInfoProvider* Clone() override;
    bool GetNextResult(InfoResult& result) override;
    bool CanHandle(int kind) override { return kind == IRK_Lyrics; }
    int GetIntSetting(int) override { return 0; }
    void SetIntSetting(int, int) override {}
    const std::string& GetSyncedLyrics() const override { return m_synced; }

    // From one record of the database (an object): plain and synced lyrics; false when it
    // has neither and is not instrumental.
    static bool ReadRecord(const std::string& json, std::string& plain, std::string& synced);
    // The best record of a search reply (an array) for a track of that length (0: any):
    // within the tolerance, synced lyrics preferred; "" when none fits.
    static std::string BestSearchHit(const std::string& json, int lengthSeconds);

protected:
    void ResetCandidates() override { m_synced.clear(); }

private:
    std::string m_synced;
};
