// The track list over 100,000 records: the multi-key sort a header click runs (text,
// number and date keys), formatting the cells of one screen and of every row, and
// loading the rows into the view's model.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "ui/TrackListModel.h"

namespace {

const int kTracks = 100000;

FullTrackRecordCollection MakeRecords() {
    // A fixed seed gives the same 100,000 records on every run. The word list mixes capitalised
    // and accented words, so text keys compare more than plain lower-case ASCII.
    std::mt19937 rng(42);
    FullTrackRecordCollection col;
    col.reserve(kTracks);
    const char* words[] = {"love", "Night", "road", "Été", "blue", "Fire", "song", "Heart", "rain", "Zéro"};
    for (int i = 0; i < kTracks; ++i) {
        auto r = std::make_shared<FullTrackRecord>();
        r->track.ID = i + 1;
        r->track.name = std::string(words[rng() % 10]) + " " + words[rng() % 10] + " " + std::to_string(rng() % 1000);
        r->track.trackNo = static_cast<int>(rng() % 20);
        r->track.year = 1960 + static_cast<int>(rng() % 60);
        r->track.size = static_cast<int>(rng() % 20000);
        r->track.duration = static_cast<int>(rng() % 600);
        r->track.bitrate = 128 + static_cast<int>(rng() % 4) * 64;
        r->track.rating = static_cast<int>(rng() % 256);
        r->track.dateAdded = DbDateTime::FromTimeT(1500000000 + static_cast<time_t>(rng() % 100000000));
        r->track.location = "/music/" + std::to_string(i % 5000) + "/" + std::to_string(i) + ".mp3";
        r->artist.name = std::string("Artist ") + words[i % 10] + std::to_string(i % 5000);
        r->album.name = std::string("Album ") + std::to_string(i % 10000);
        r->genre.name = std::string("Genre ") + std::to_string(i % 50);
        r->collection.name = "Music";
        col.push_back(std::move(r));
    }
    return col;
}

// The records are built on first use and shared by all benchmarks, which only read them or copy
// them.
const FullTrackRecordCollection& Records() {
    static const FullTrackRecordCollection col = MakeRecords();
    return col;
}

void BM_SortArtistYearTitle(benchmark::State& state) {
    TrackListModel m;
    m.SetSortList({{4, true}, {10, false}, {1, true}});
    for (auto _ : state) {
        // Each iteration hands the model a fresh copy in the original order, so every timed
        // SetRecords sorts the same input rather than an already sorted one. Making the copy is
        // not timed.
        state.PauseTiming();
        FullTrackRecordCollection copy = Records();
        state.ResumeTiming();
        // Only SetRecords is timed, using the sort list set above.
        m.SetRecords(std::move(copy));
        benchmark::DoNotOptimize(m.Records().data());
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_SortArtistYearTitle)->Unit(benchmark::kMillisecond);

void BM_SortDateAdded(benchmark::State& state) {
    TrackListModel m;
    m.SetSortList({{13, false}});
    for (auto _ : state) {
        state.PauseTiming();
        FullTrackRecordCollection copy = Records();
        state.ResumeTiming();
        m.SetRecords(std::move(copy));
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_SortDateAdded)->Unit(benchmark::kMillisecond);

// What one repaint of a 50-row screen asks for.
void BM_FormatOneScreen(benchmark::State& state) {
    // Each iteration formats every column of 50 rows, then moves start on by 50. It wraps modulo
    // 99,950, so the last row read, start + 49, stays below 100,000. For example, after 1,999
    // iterations start returns to 0.
    TrackListModel m;
    m.SetRecords(Records());
    int start = 0;
    for (auto _ : state) {
        for (int row = start; row < start + 50; ++row)
            for (int col = 0; col < TrackListModel::kColumnCount; ++col)
                benchmark::DoNotOptimize(m.CellText(*m.Records()[row], col, 1700000000));
        start = (start + 50) % (kTracks - 50);
    }
}
BENCHMARK(BM_FormatOneScreen)->Unit(benchmark::kMicrosecond);

void BM_FormatEveryRow(benchmark::State& state) {
    TrackListModel m;
    // Every column of all 100,000 rows is formatted in each iteration, and the items processed
    // count rows.
    m.SetRecords(Records());
    for (auto _ : state)
        for (const auto& r : m.Records())
            for (int col = 0; col < TrackListModel::kColumnCount; ++col)
                benchmark::DoNotOptimize(m.CellText(*r, col, 1700000000));
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_FormatEveryRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
