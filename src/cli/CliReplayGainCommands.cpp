// harmoria-cli replaygain: measures files' loudness and tags them with their gains.
#include <chrono>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <thread>

#include "cli/CliCommand.h"
#include "cli/CliProgressBar.h"
#include "cli/CliStopSignal.h"
#include "tagging/LoudnessScanner.h"

namespace {

// Rounds to the given number of decimals, e.g. Fixed(-7.456, 2) gives "-7.46" and Fixed(3.0, 2)
// gives "3.00".
std::string Fixed(double v, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << v;
    return s.str();
}

// Peaks are shown in dB of full scale as well as stored linearly in the tags.
std::string PeakDb(double linear) { return linear > 0 ? Fixed(20.0 * std::log10(linear), 2) : "-inf"; }

// An absent value becomes JSON null rather than a missing key, so every file object and the album
// object always carry the same keys.
nlohmann::json Optional(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

// Measuring runs on a worker thread while this thread draws progress and watches for a stop
// request; tags are written only after every file was measured, so a stopped run leaves all files
// untouched.
int ReplayGain(CliContext& ctx) {
    // "--album" is registered as a flag without a value and is read through Flag below.
    CliArgs args(ctx.args, {}, {"--album"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().empty()) return ctx.Usage("no FILE given");

    const auto started = std::chrono::steady_clock::now();
    // The scanner gets the --album flag, and IsAlbum later decides whether album figures are
    // reported.
    LoudnessScanner scanner(args.Positional(), args.Flag("--album"));
    {
        CliProgressBar bar;
        // The guard lives only in this block, so the earlier SIGINT and SIGTERM handlers are back
        // before WriteTags runs.
        CliStopSignal guard;
        std::thread worker([&scanner] { scanner.Run(); });
        // Polls every 20 ms until all files are measured or the scanner reports that it was
        // cancelled.
        while (scanner.Done() < scanner.Total() && !scanner.Cancelled()) {
            // The signal handler only sets a flag; this line turns that flag into a cancel of the
            // scan.
            if (CliStopSignal::Requested()) scanner.Cancel();
            bar.Update("Measuring", static_cast<long>(scanner.Done()), static_cast<long>(scanner.Total()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Joined before the bar is finished and before any result is read, so the worker no longer
        // touches the scanner.
        worker.join();
        bar.Finish();
        // Both are checked because a signal can arrive after the loop's last test, for example
        // right after the last file was measured.
        if (scanner.Cancelled() || CliStopSignal::Requested()) return ctx.Fail("stopped: no file was tagged");
    }
    const size_t written = scanner.WriteTags();
    // The time covers both the measuring and the tag writing.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Failed files are counted for the summary, and the first one is kept for the exit status.
    size_t failed = 0;
    const LoudnessTrack* firstFailure = nullptr;
    for (const LoudnessTrack& t : scanner.Tracks()) {
        if (t.error.empty()) continue;
        ++failed;
        if (!firstFailure) firstFailure = &t;
    }
    if (ctx.json) {
        nlohmann::json files = nlohmann::json::array();
        for (const LoudnessTrack& t : scanner.Tracks()) {
            nlohmann::json f = {{"path", t.path},
                                {"loudness", Optional(t.loudness)},
                                {"gain", Optional(t.gain)},
                                {"peak", t.peak},
                                {"written", t.written}};
            if (!t.error.empty()) f["error"] = t.error;
            files.push_back(std::move(f));
        }
        nlohmann::json doc = {{"files", files}, {"written", written}, {"failed", failed}, {"seconds", seconds}};
        if (scanner.IsAlbum())
            doc["album"] = {{"loudness", Optional(scanner.AlbumLoudness())},
                            {"gain", Optional(scanner.AlbumGain())},
                            {"peak", scanner.AlbumPeak()}};
        ctx.PrintJson(doc);
    } else {
        std::vector<std::vector<std::string>> rows;
        for (const LoudnessTrack& t : scanner.Tracks()) {
            const bool measured = t.error.empty();
            // A file with no loudness or gain shows "-"; RESULT is the error, "tagged", or
            // "silent, not tagged" when it was measured but got no tag.
            rows.push_back({t.loudness ? Fixed(*t.loudness, 2) : "-", t.gain ? Fixed(*t.gain, 2) : "-",
                            measured ? PeakDb(t.peak) : "-",
                            !measured ? t.error : t.written ? "tagged" : "silent, not tagged", t.path});
        }
        ctx.PrintTable({"LUFS", "GAIN dB", "PEAK dBTP", "RESULT", "FILE"}, rows);
        std::ostringstream s;
        if (scanner.IsAlbum()) {
            s << "album: ";
            if (scanner.AlbumGain())
                s << Fixed(*scanner.AlbumLoudness(), 2) << " LUFS, gain " << Fixed(*scanner.AlbumGain(), 2)
                  << " dB, peak " << PeakDb(scanner.AlbumPeak()) << " dBTP\n";
            else
                s << "no loudness to correct\n";
        }
        s << written << " tagged, " << failed << " failed in " << Fixed(seconds, 2) << " s\n";
        *ctx.out << s.str();
    }
    // Any failed file makes the command fail after the full report was printed, naming only the
    // first failure.
    if (firstFailure) return ctx.Fail(firstFailure->path + ": " + firstFailure->error);
    return 0;
}

}  // namespace

HARMORIA_CLI_COMMAND("replaygain", "replaygain [--album] FILE...", ReplayGain);
