// Adding a 100,000-track library through the tag path the collection scanner uses:
// 5,000 artists, 10,000 albums (10 tracks each), 20 genres, in runs of 1,000 rows per
// transaction. "Folder order" feeds the tracks album by album, as a scan of a music
// folder does; "shuffled" feeds them in random order, so the one-entry caches miss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/SQLManager.h"

namespace {

// The track count is a multiple of the album count: kTracks / kAlbums gives 10 tracks per album,
// which MakeItems uses to group them.
const int kTracks = 100000;
const int kArtists = 5000;
const int kAlbums = 10000;

struct Item {
    std::string path;
    TagInfo tags;
};

// Track i goes to album i / 10 and that album to artist album % 5000, so each artist owns two
// albums (a and a + 5000) and its genre is artist % 20. For example, i = 12345 gives album 1234,
// artist 1234, track number 6 and the path "/music/Artist 1234/Album 1234/6 - Track 12345.mp3".
std::vector<Item> MakeItems(bool shuffled) {
    std::vector<Item> items;
    items.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        int album = i / (kTracks / kAlbums);
        int artist = album % kArtists;
        Item it;
        it.path = "/music/Artist " + std::to_string(artist) + "/Album " + std::to_string(album) + "/" +
                  std::to_string(i % 10 + 1) + " - Track " + std::to_string(i) + ".mp3";
        TagInfo& t = it.tags;
        t.Artist = "Artist " + std::to_string(artist);
        t.Album = "Album " + std::to_string(album);
        t.Title = "Track " + std::to_string(i);
        t.Genre = "Genre " + std::to_string(artist % 20);
        t.Year = 1960 + album % 60;
        t.TrackNo = i % 10 + 1;
        t.Bitrate = 192;
        t.Duration = 180 + i % 120;
        t.Size = 4000 + i % 3000;
        // ValidFields marks which of the filled TagInfo fields the add should take.
        t.ValidFields = TIF_Title | TIF_Album | TIF_Artist | TIF_Genre | TIF_Year | TIF_TrackNo | TIF_Bitrate |
                        TIF_Duration | TIF_Size;
        items.push_back(std::move(it));
    }
    // The fixed seed gives the same shuffled order on every run, so the two benchmarks always
    // compare the same input.
    if (shuffled) std::shuffle(items.begin(), items.end(), std::mt19937(42));
    return items;
}

// Each iteration starts on an empty database in a fresh temporary folder. Creating the folder and
// the store and adding the collection record happen with the timer paused, so only the track adds
// and their commits are measured.
void AddLibrary(benchmark::State& state, bool shuffled) {
    const std::vector<Item> items = MakeItems(shuffled);
    for (auto _ : state) {
        state.PauseTiming();
        char tmpl[] = "/tmp/harmoria-bench-XXXXXX";
        std::string dir = mkdtemp(tmpl);
        {
            SQLManager store;
            if (!store.Init(dir + "/music.mdb")) {
                state.SkipWithError("Init failed");
                break;
            }
            CollectionRecord col;
            col.location = "/music";
            col.type = 1;
            // The adds below pass col.ID, which is read only after this call.
            store.AddCollectionRecord(col);
            state.ResumeTiming();
            // The batch is committed every 1,000 adds. With 100,000 items, the last Commit falls
            // on the last item.
            SQLManager::BatchScope batch(store);
            int n = 0;
            for (const Item& it : items) {
                // A return of 0 counts as a failed add and ends the run with an error.
                if (store.AddNewTrackFromTagInfo(col.ID, it.path, it.tags) == 0) {
                    state.SkipWithError("AddNewTrackFromTagInfo failed");
                    break;
                }
                if (++n % 1000 == 0) batch.Commit();
            }
        }
        // The store's block has closed, so the database is no longer held when its folder is
        // removed. The removal is left out of the timing.
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time. For example, 100,000 tracks over 2 seconds
    // reports 50,000 tracks per second.
    state.counters["tracks_per_second"] =
        benchmark::Counter(static_cast<double>(kTracks) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_AddTracksFolderOrder(benchmark::State& state) { AddLibrary(state, false); }
void BM_AddTracksShuffled(benchmark::State& state) { AddLibrary(state, true); }

}  // namespace

// A single iteration is run because one run already adds 100,000 rows. The time is taken from the
// wall clock rather than the process CPU time.
BENCHMARK(BM_AddTracksFolderOrder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddTracksShuffled)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
