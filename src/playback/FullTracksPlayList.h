#pragma once
// The main player's list: shared library track records, each with a random shuffle key.
// A track added by path alone has ID 0 and only its location; the library fills the rest
// on first demand (ID -1 marks a failed look-up, not tried again).
#include <cstdint>
#include <random>
#include <vector>

#include "playback/BasePlayList.h"

class PlayListLibrary;

class FullTracksPlayList : public BasePlayList {
public:
    // `library` (not owned, may be null) fills tracks and feeds "Auto Continue".
    explicit FullTracksPlayList(PlayListLibrary* library = nullptr);

    void Clear() override;
    std::string GetLocation(int index) override;
    int GetCount() override { return static_cast<int>(m_items.size()); }
    bool Remove(int index) override;
    bool Swap(int a, int b) override;
    bool InsertLocation(const std::string& path, int index) override;
    int GetNextIndex(int index) override;
    int GetPrevIndex(int index) override;
    std::string GetItemText(int kind, int index) override;
    int GetItemNumber(int kind, int index) override;
    int LoadM3U(const std::string& path, int index) override;
    int SaveM3U(const std::string& path) override;
    bool InsertFullTrack(const FullTrackRecordSP& track, int index) override;
    FullTrackRecordSP GetFullTrack(int index) override;

    // Keys lie in 0..0x3FFF8000 (two 15-bit draws, a * 0x7FFF + b).
    static constexpr uint32_t kKeySentinel = 0x3FFF8000;

private:
    uint32_t NewKey();
    int ShuffleNext(int index) const;
    int ShufflePrev(int index) const;
    // Asks the library once for a track added by path alone.
    void FillOnDemand(FullTrackRecord& track);
    int AutoContinue(int index);

    std::vector<FullTrackRecordSP> m_items;
    std::vector<uint32_t> m_keys;  // parallel to m_items
    PlayListLibrary* m_library;
    std::minstd_rand m_random;
};
