#include "library/RandomTracks.h"

#include <algorithm>
#include <random>
#include <unordered_map>
#include <sys/stat.h>

#include "core/FileSystem.h"
#include "library/SQLManager.h"

namespace {
constexpr int kVirtualTracks = 4;  // collection kind of imported track lists: no files behind them

}  // namespace

TracksFilter RandomTracks::RelativeFilter(const FullTrackRecord& track, int relation, int days) {
    TracksFilter f;
    f.trackID.Set(track.track.ID, 4);  // "<>"
    switch (relation) {
        case SameArtist: f.artID.Set(track.track.artID, 1); break;
        case SameAlbum: f.albID.Set(track.track.albID, 1); break;
        case SameGenre: f.genreID.Set(track.track.genreID, 1); break;
        case SameYear: f.year.Set(track.track.year, 1); break;
        case SameCollection: f.collectionID.Set(track.track.collectionID, 1); break;
        case AddedLately:
            f.dateAdded.Set(DbDateTime::FromTimeT(time(nullptr) - static_cast<time_t>(days) * 86400), 1);
            break;
        default: break;
    }
    return f;
}

bool RandomTracks::Draw(SQLManager& sql, FullTrackRecordCollection& out, const TracksFilter& filter, int count) {
    std::vector<int> ids;
    if (!sql.GetTrackIDs(ids, filter) || ids.empty()) return false;
    static thread_local std::mt19937 rng{std::random_device{}()};
    // Records are read a batch at a time: on an unplugged drive every file is missing, and
    // one statement per track would keep the window waiting over a large library.
    constexpr size_t kBatch = 64, kMaxBatch = 500;  // well under SQLite's bound-value limit
    int added = 0;
    size_t i = 0;
    std::vector<int> batch;
    std::unordered_map<int, FullTrackRecordSP> byID;
    while (i < ids.size() && added < count) {
        // Partial Fisher-Yates: each step picks uniformly among the ids not picked yet.
        // The first read asks for just what is wanted; only misses make it read ahead.
        const size_t wanted = std::min<size_t>(i == 0 ? count : std::max<size_t>(count - added, kBatch), kMaxBatch);
        batch.clear();
        for (; i < ids.size() && batch.size() < wanted; ++i) {
            std::uniform_int_distribution<size_t> pick(i, ids.size() - 1);
            std::swap(ids[i], ids[pick(rng)]);
            batch.push_back(ids[i]);
        }
        FullTrackRecordCollection found;
        if (!sql.GetFullTrackRecords(batch, found)) return true;
        byID.clear();
        for (auto& rec : found)
            if (rec) byID[rec->track.ID] = rec;
        for (int id : batch) {
            const auto it = byID.find(id);
            if (it == byID.end()) continue;
            const FullTrackRecordSP& rec = it->second;
            if (rec->collection.type == kVirtualTracks || !FileSystem::IsFile(rec->track.location)) continue;
            out.push_back(rec);
            if (++added == count) break;
        }
    }
    return true;
}
