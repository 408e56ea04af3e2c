#include "library/RandomTracks.h"

#include <random>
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
    int added = 0;
    // Partial Fisher-Yates: each step picks uniformly among the ids not picked yet.
    for (size_t i = 0; i < ids.size() && added < count; ++i) {
        std::uniform_int_distribution<size_t> pick(i, ids.size() - 1);
        std::swap(ids[i], ids[pick(rng)]);
        FullTrackRecordSP rec;
        if (!sql.GetFullTrackRecord(ids[i], rec) || !rec) continue;
        if (rec->collection.type == kVirtualTracks || !FileSystem::IsFile(rec->track.location)) continue;
        out.push_back(rec);
        ++added;
    }
    return true;
}
