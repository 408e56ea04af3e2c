// Tag reading as a scan does it (EnhTagLibTagger at depth 50) against the TagLib reader
// alone, over the same generated files. The facade should stay within a few percent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/taglib/TagLibTagger.h"
#include "tagging/EnhTagLibTagger.h"

namespace {

// The vector is taken by value because execvp needs non-const char pointers into its strings. The
// child exits with 127 if execvp returns, and the parent gives the exit status, or -1 when the
// child did not exit normally.
int Run(std::vector<std::string> argv) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 300 tagged files (mp3, ogg, flac) in Artist/Album folders, made once.
const std::vector<std::string>& Corpus() {
    // The corpus is built once, on the first call from either benchmark, so generating it stays
    // outside the timed loops. A format whose ffmpeg run fails is skipped, leaving fewer than 300
    // files, and a failed mkdtemp leaves the list empty. For example, i = 23 gives ".../Artist
    // 3/Album 23/23-Track.ogg" for each format.
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        char tmpl[] = "/tmp/harmoria-bench-tags-XXXXXX";
        if (!mkdtemp(tmpl)) return out;
        const std::string dir = tmpl;
        std::vector<std::string> bases;
        for (const char* ext : {"mp3", "ogg", "flac"}) {
            std::string base = dir + "/base." + ext;
            if (Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=2", "-ac", "2", "-metadata", "title=Song", "-metadata",
                     "artist=Band", base}) == 0)
                bases.push_back(base);
        }
        for (int i = 0; i < 100; ++i) {
            for (const std::string& base : bases) {
                const std::string folder = dir + "/Artist " + std::to_string(i % 10) + "/Album " + std::to_string(i);
                std::filesystem::create_directories(folder);
                // The extension is taken from after the base file's last dot, so each copy keeps
                // its format.
                const std::string to = folder + "/" + std::to_string(i) + "-Track" + base.substr(base.rfind('.'));
                std::filesystem::copy_file(base, to, std::filesystem::copy_options::overwrite_existing);
                out.push_back(to);
            }
        }
        return out;
    }();
    return files;
}

void BM_TagLibTaggerRead(benchmark::State& state) {
    // Calling Corpus before the loop keeps the one-time generation out of the measured time.
    const auto& files = Corpus();
    TagLibTagger tagger;
    for (auto _ : state) {
        for (const std::string& f : files) {
            TagInfo info;
            benchmark::DoNotOptimize(tagger.Read(f, info));
        }
    }
    // The items count files, so the rate is reported as files read per second, comparable with the
    // other tagger's.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_TagLibTaggerRead)->Unit(benchmark::kMillisecond);

void BM_EnhTagLibTaggerReadDepth50(benchmark::State& state) {
    const auto& files = Corpus();
    EnhTagLibTagger tagger;
    tagger.SetOption(0, 50);
    for (auto _ : state) {
        for (const std::string& f : files) {
            TagInfo info;
            benchmark::DoNotOptimize(tagger.Read(f, info));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_EnhTagLibTaggerReadDepth50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
