#pragma once
// "MBCA": album covers (kind 4). The open music encyclopedia names the album groups of the
// artist's album; the cover archive gives each group's front picture. One candidate per
// group, best match first.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "info/ProviderTempFile.h"
#include "info/ServiceInfoProvider.h"

class CoverArtProvider : public ServiceInfoProvider {
public:
    static const char* const DefaultCoverServer;  // "https://coverartarchive.org"
    static const char* const MusicBrainzSetting;  // "MusicBrainz server"
    static const char* const CoverSetting;        // "Cover Art Archive server"
    // The picture's size asked for (the archive's 250/500/1200 thumbnails).
    static const int PictureSize = 500;

    // interval: least time between two encyclopedia requests (the service asks for 1 s).
    explicit CoverArtProvider(std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

    IInfoProvider* Clone() override;
    bool GetNextResult(InfoResult& result) override;
    bool CanHandle(int kind) override { return kind == IRK_AlbumPicture; }
    int GetIntSetting(int) override { return 0; }
    void SetIntSetting(int, int) override {}

    const std::string& GetTempFilePath() const { return m_tempFile->Path(); }

protected:
    void ResetCandidates() override;

private:
    std::chrono::milliseconds m_interval;
    std::unique_ptr<ProviderTempFile> m_tempFile;
    std::vector<std::string> m_groups;
    size_t m_next = 0;
    bool m_searched = false;

    static std::atomic<int> s_instances;
};
