/*
 * Keeps the list as two parallel vectors, track records and their shuffle keys. Each insert,
 * remove and swap changes both at the same index and then notifies the base class. Shuffle order
 * is the order of the keys, found by a linear scan on every step, so an item keeps its shuffle
 * place when it is moved. Empty text and number fields are filled from the library on first
 * demand. In "Auto Continue" mode, a library track is appended when the list runs out.
 */
#include "playback/FullTracksPlayList.h"

#include <utility>

#include "playback/M3UFile.h"
#include "playback/PlayListLibrary.h"

namespace {
// Shuffle order: by key, equal keys by position, so no item is ever skipped.
bool Before(uint32_t keyA, int a, uint32_t keyB, int b) { return keyA < keyB || (keyA == keyB && a < b); }
}  // namespace

FullTracksPlayList::FullTracksPlayList(PlayListLibrary* library)
    : m_library(library), m_random(std::random_device{}()) {}

// For example, draws of 2 and 5 give 2 * 0x7FFF + 5 = 65539. Keys may repeat, and Before then
// orders equal keys by position.
uint32_t FullTracksPlayList::NewKey() {
    std::uniform_int_distribution<uint32_t> draw(0, 0x7FFF);
    const uint32_t a = draw(m_random);
    return a * 0x7FFF + draw(m_random);
}

void FullTracksPlayList::Clear() {
    m_items.clear();
    m_keys.clear();
    AfterClear();
}

std::string FullTracksPlayList::GetLocation(int index) {
    return InRange(index) ? m_items[index]->track.location : "";
}

bool FullTracksPlayList::Remove(int index) {
    if (!InRange(index)) return false;
    m_items.erase(m_items.begin() + index);
    m_keys.erase(m_keys.begin() + index);
    AfterRemove(index);
    return true;
}

bool FullTracksPlayList::Swap(int a, int b) {
    if (!InRange(a) || !InRange(b)) return false;
    std::swap(m_items[a], m_items[b]);
    std::swap(m_keys[a], m_keys[b]);
    AfterSwap(a, b);
    return true;
}

bool FullTracksPlayList::InsertFullTrack(const FullTrackRecordSP& track, int index) {
    if (!track) return false;
    // The new item gets a fresh key, so it lands at a random place in the shuffle order wherever
    // it sits in the list.
    index = InsertPoint(index, GetCount());
    m_items.insert(m_items.begin() + index, track);
    m_keys.insert(m_keys.begin() + index, NewKey());
    AfterInsert(index);
    return true;
}

bool FullTracksPlayList::InsertLocation(const std::string& path, int index) {
    // A path-only record has ID 0, so its other fields come from FillOnDemand later.
    if (path.empty()) return false;
    auto track = std::make_shared<FullTrackRecord>();
    track->track.location = path;
    return InsertFullTrack(track, index);
}

FullTrackRecordSP FullTracksPlayList::GetFullTrack(int index) { return InRange(index) ? m_items[index] : nullptr; }

// Finds the smallest (key, position) pair above that of `index`, or the smallest overall when
// `index` is out of range. With keys [50, 10, 50], index 0 gives 2, and index 2 wraps to 1. A
// single item is its own next.
int FullTracksPlayList::ShuffleNext(int index) const {
    int best = -1;
    const bool from = index >= 0 && index < static_cast<int>(m_keys.size());
    for (int j = 0; j < static_cast<int>(m_keys.size()); ++j) {
        if (from && !Before(m_keys[index], index, m_keys[j], j)) continue;
        if (best < 0 || Before(m_keys[j], j, m_keys[best], best)) best = j;
    }
    if (best < 0 && from) return ShuffleNext(-1);  // past the greatest key: wrap to the smallest
    return best;
}

// This mirrors ShuffleNext: it finds the largest pair below, and wraps to the largest overall.
int FullTracksPlayList::ShufflePrev(int index) const {
    int best = -1;
    const bool from = index >= 0 && index < static_cast<int>(m_keys.size());
    for (int j = 0; j < static_cast<int>(m_keys.size()); ++j) {
        if (from && !Before(m_keys[j], j, m_keys[index], index)) continue;
        if (best < 0 || Before(m_keys[best], best, m_keys[j], j)) best = j;
    }
    if (best < 0 && from) return ShufflePrev(-1);
    return best;
}

int FullTracksPlayList::GetNextIndex(int index) {
    if (!m_items.empty()) {
        int next;
        if (m_mode == PLM_Shuffle) {
            next = ShuffleNext(index);
        } else {
            // With a count of 3, index 2 gives 0 in Loop mode and -1 otherwise. Index -1 gives 0
            // through the max, and index 5 gives 0 in Loop mode.
            next = index + 1 < GetCount() ? std::max(index + 1, 0) : (m_mode == PLM_Loop ? 0 : -1);
        }
        if (next != -1) return next;
    }
    // This is reached for an empty list or when no next index exists. Only "Auto Continue" mode
    // then asks the library.
    return m_mode == PLM_AutoContinue ? AutoContinue(index) : -1;
}

int FullTracksPlayList::GetPrevIndex(int index) {
    if (m_items.empty()) return -1;
    if (m_mode == PLM_Shuffle) return ShufflePrev(index);
    // With a count of 3, index 7 gives min(7, 3) - 1 = 2. Index 0 or -1 goes to the last item in
    // Loop mode and to -1 otherwise.
    if (index - 1 >= 0) return std::min(index, GetCount()) - 1;
    return m_mode == PLM_Loop ? GetCount() - 1 : -1;
}

int FullTracksPlayList::AutoContinue(int index) {
    if (!m_library) return -1;
    const FullTrackRecord* from = nullptr;
    if (InRange(index)) {
        FullTrackRecord& current = *m_items[index];
        // The current track is filled first so the library gets its details to continue from.
        if (current.track.ID == 0) FillOnDemand(current);
        from = &current;
    }
    FullTrackRecordSP next = m_library->AutoContinueTrack(from);
    if (!next || !InsertFullTrack(next, -1)) return -1;
    m_library->PlayListChanged();
    return GetCount() - 1;
}

void FullTracksPlayList::FillOnDemand(FullTrackRecord& track) {
    if (track.track.ID != 0) return;
    const std::string location = track.track.location;
    if (!m_library || !m_library->FillTrack(track)) {
        // A failed fill marks the track -1 so it is never asked for again, and puts back the
        // location it had before the attempt.
        track.track.ID = -1;
        track.track.location = location;
    }
}

std::string FullTracksPlayList::GetItemText(int kind, int index) {
    if (!InRange(index)) return "";
    FullTrackRecord& t = *m_items[index];
    const auto field = [&]() -> const std::string& {
        static const std::string none;
        switch (kind) {
            case PLT_Title: return t.track.name;
            case PLT_Artist: return t.artist.name;
            case PLT_Album: return t.album.name;
            default: return none;
        }
    };
    // The field is re-read after the fill. An unknown kind returns the shared empty string, but it
    // still makes an ID 0 track try a fill.
    if (field().empty() && t.track.ID == 0) FillOnDemand(t);
    return field();
}

int FullTracksPlayList::GetItemNumber(int kind, int index) {
    if (!InRange(index)) return 0;
    FullTrackRecord& t = *m_items[index];
    const auto field = [&]() {
        switch (kind) {
            case PLN_Duration: return t.track.duration;
            case PLN_Size: return t.track.size;
            case PLN_Rating: return t.track.rating;
            case PLN_TrackNo: return t.track.trackNo;
            default: return 0;
        }
    };
    // A zero value, such as a duration of 0, makes an ID 0 track try a fill only once, since ID
    // then becomes nonzero.
    if (field() == 0 && t.track.ID == 0) FillOnDemand(t);
    return field();
}

int FullTracksPlayList::LoadM3U(const std::string& path, int index) {
    std::vector<M3UFile::Entry> entries;
    if (!M3UFile::Read(path, entries)) return -1;
    index = InsertPoint(index, GetCount());
    for (M3UFile::Entry& e : entries) {
        auto track = std::make_shared<FullTrackRecord>();
        track->track.location = std::move(e.path);
        track->track.duration = e.duration;
        track->artist.name = std::move(e.artist);
        track->track.name = std::move(e.title);
        // Entries go to consecutive indexes, so file order is kept. The result counts the entries
        // read: 0 for an empty file, and -1 when the file can't be read.
        InsertFullTrack(track, index++);
    }
    return static_cast<int>(entries.size());
}

int FullTracksPlayList::SaveM3U(const std::string& path) {
    // An empty list still counts as success (1).
    if (m_items.empty()) return 1;  // an empty list leaves no file
    std::vector<M3UFile::Entry> entries(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        const FullTrackRecord& t = *m_items[i];
        entries[i] = {t.track.location, true, t.track.duration, t.artist.name, t.track.name};
    }
    return M3UFile::Write(path, entries) ? 1 : 0;
}
