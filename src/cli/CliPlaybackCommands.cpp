// harmoria-cli commands over the playback engines: render (into a WAV file, as fast as
// the decoders go) and play (through the sound card or the null output).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <thread>

#include "cli/CliCommand.h"
#include "cli/CliEndCounter.h"
#include "cli/CliStopSignal.h"
#include "cli/CliTrackStarts.h"
#include "core/AppMessages.h"
#include "core/IniAppSettings.h"
#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/DShowEngine.h"
#include "playback/FadeBassEngine.h"
#include "playback/FullTracksPlayList.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/HttpLinkEngine.h"
#include "playback/MultiEngine.h"
#include "playback/ReplayGain.h"

namespace fs = std::filesystem;

namespace {

// Accepts only text that strtod reads to its very end and that is finite: "1.5" gives 1.5, while
// "1.5s", "", "inf" and "nan" are refused.
bool ParseDouble(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Base ten, bounds inclusive, whole text consumed: with 0 and 100 as bounds, "100" passes while
// "101" or "5%" fails; reading into long lets the range test see values beyond int.
bool ParseInt(const std::string& text, int lo, int hi, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) parts.push_back(part);
    // getline drops a trailing empty field, so it is added back: "1,2," gives three parts, the
    // last one empty, which the callers' number parsing rejects; an empty text gives no parts.
    if (!text.empty() && text.back() == ',') parts.push_back("");
    return parts;
}

bool IsReadableFile(const std::string& path) {
    std::error_code ec;
    // A folder, a missing path or a file without read permission all count as unreadable.
    return fs::is_regular_file(path, ec) && access(path.c_str(), R_OK) == 0;
}

std::string LastErrorText() {
    int code = AudioLibrary::GetLastError();
    const char* text = AudioLibrary::ErrorText(code);
    // Falls back to the numeric code when the library has no text for it.
    return text && *text ? std::string(text) : "error " + std::to_string(code);
}

std::string Clock(double seconds) {
    // Negative times show as 0:00, and minutes do not wrap into hours: 125.4 s gives "2:05" and
    // 3725 s gives "62:05".
    long s = std::lround(std::max(0.0, seconds));
    std::ostringstream os;
    os << s / 60 << ':' << std::setw(2) << std::setfill('0') << s % 60;
    return os.str();
}

// ---------------------------------------------------------------------------------------
int Render(CliContext& ctx) {
    CliArgs args(ctx.args, {"--out", "--eq", "--volume", "--from", "--seconds", "--next", "--crossfade", "--replaygain"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("needs exactly one FILE");
    const std::string file = args.Positional()[0];
    auto out = args.Value("--out");
    if (!out || out->empty()) return ctx.Usage("needs --out OUT.wav");

    std::vector<int> gains;
    if (auto eq = args.Value("--eq")) {
        for (const std::string& part : SplitCommas(*eq)) {
            int g = 0;
            if (!ParseInt(part, 0, 100, &g)) return ctx.Usage("--eq needs ten gains 0-100, separated by commas");
            gains.push_back(g);
        }
        // The count is checked after parsing, so nine or eleven valid gains still fail.
        if (gains.size() != 10) return ctx.Usage("--eq needs ten gains 0-100, separated by commas");
    }
    int volume = 100;
    if (auto v = args.Value("--volume"); v && !ParseInt(*v, 0, 100, &volume))
        return ctx.Usage("--volume needs a whole number 0-100");
    double from = 0.0;
    if (auto v = args.Value("--from"); v && (!ParseDouble(*v, &from) || from < 0))
        return ctx.Usage("--from needs seconds, 0 or more");
    // -1 means no limit; the loop below caps its steps only when limit is above 0.
    double limit = -1.0;
    if (auto v = args.Value("--seconds"); v && (!ParseDouble(*v, &limit) || limit <= 0))
        return ctx.Usage("--seconds needs a number above 0");
    auto next = args.Value("--next");
    int fadeStart = 0, fadeEnd = 0;
    bool crossfade = false;
    if (auto v = args.Value("--crossfade")) {
        auto parts = SplitCommas(*v);
        if (parts.size() != 2 || !ParseInt(parts[0], 0, 59999, &fadeStart) || !ParseInt(parts[1], 0, 59999, &fadeEnd))
            return ctx.Usage("--crossfade needs START,END in milliseconds (0-59999)");
        if (!next) return ctx.Usage("--crossfade needs --next FILE2");
        crossfade = true;
    }
    // A render plays the file as it is unless asked for its gains.
    int gainMode = RGM_Off;
    // ParseMode gives a negative value for text it does not know, and the assignment inside the
    // test catches it.
    if (auto v = args.Value("--replaygain"); v && (gainMode = ReplayGain::ParseMode(*v)) < 0)
        return ctx.Usage("--replaygain is off, track or album");
    // Both inputs are checked before any file is created in the output folder.
    if (!IsReadableFile(file)) return ctx.Fail("cannot read " + file);
    if (next && !IsReadableFile(*next)) return ctx.Fail("cannot read " + *next);

    // Rendering over one of the inputs would replace the user's file with the render.
    std::error_code ec;
    // Without --next the list holds the first file twice. exists comes first because equivalent
    // reports an error, not false, when --out does not exist yet.
    for (const std::string* input : {&file, next ? &*next : &file}) {
        if (fs::exists(*out, ec) && fs::equivalent(*input, *out, ec))
            return ctx.Fail("--out " + *out + " is one of the files to render");
    }

    // The WAV file is written beside its final name and renamed over it when complete,
    // so a failed or interrupted render never leaves half a file under that name.
    fs::path outPath(*out);
    fs::path folder = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return ctx.Fail("no such folder for " + *out);
    // A hidden name in the target's folder, so the final rename stays within one folder:
    // "songs/a.wav" gives "songs/.a.wav.XXXXXX".
    std::string tmpl = (folder / ("." + outPath.filename().string() + ".XXXXXX")).string();
    // mkstemp makes the name unique and creates the file; only the name is kept, because the audio
    // layer opens the file by its path.
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return ctx.Fail("cannot write " + *out);
    close(fd);
    const std::string tmp = tmpl;

    AudioOutputConfig config;
    config.kind = AudioOutputKind::WavFile;
    config.wavPath = tmp;
    // With a stepped output, the loop below drives the render through its own Advance calls.
    config.stepped = true;
    AudioLibrary::SetOutputConfig(config);

    CliStopSignal guard;
    std::string failure;
    double rendered = 0.0;
    int sampleRate = 0, channels = 0;
    {
        MultiEngine multi;
        auto fadeOwned = std::make_unique<FadeBassEngine>();
        // A plain pointer to the fader is kept before ownership moves into multi; it stays valid
        // while multi lives and is used later to ask both of its sub-engines whether they still
        // sound.
        FadeBassEngine* fade = fadeOwned.get();
        multi.AddEngine(std::move(fadeOwned));
        CliEndCounter ends;
        multi.SetEventTarget(&ends);
        multi.SetConfig(MECO_Crossfade, crossfade ? 1 : 0);
        if (crossfade) {
            multi.SetConfig(MECO_FadeStart, fadeStart);
            multi.SetConfig(MECO_FadeEnd, fadeEnd);
        }
        // The equalizer is switched on only when --eq was given; otherwise the engine's equalizer
        // settings are left as they are.
        if (!gains.empty()) {
            multi.SetConfig(MECO_EqualizerMode, 2);
            for (int i = 0; i < 10; ++i) multi.SetConfig(MECO_EqualizerBandStart + i, gains[i]);
        }
        multi.SetVolume(volume);
        multi.SetConfig(MECO_ReplayGainMode, gainMode);

        double total = 0.0;
        if (!multi.Open(file)) {
            failure = "cannot play " + file + ": " + LastErrorText();
        } else {
            total = multi.GetMediaLength();
            // A start at or past the length is refused, so --from 300 on a 240 s file fails before
            // anything is rendered.
            if (from > 0.0) {
                if (from >= total) failure = "--from " + args.Value("--from").value() + " is past the end of " + file;
                else multi.SetMediaPos(from);
            }
        }
        if (failure.empty()) {
            multi.Start();
            bool nextPending = next.has_value();
            // Without a cross-fade the next file follows without a gap: it is opened now
            // and starts right after the last sample of the first.
            if (next && !crossfade) multi.PrepareNext(*next);
            constexpr double kStep = 0.02;
            // Beyond the media's own lengths something is wrong (a stalled decoder): stop.
            double cap = total + 60.0;
            while (!CliStopSignal::Requested()) {
                double want = kStep;
                // Near the end of a file the step stops just past its last sample, so the
                // render ends with the media instead of a step's worth of silence.
                if (!crossfade && multi.GetPlayState() == PS_Playing) {
                    double left = multi.GetMediaLength() - multi.GetMediaPos();
                    // One sample more than what is left makes the step cross the end: with 0.005 s
                    // left at 44100 Hz, the step is 0.005 + 1/44100 s.
                    if (left > 0 && left < kStep) want = left + 1.0 / AudioLibrary::GetSampleRate();
                }
                // The last step is cut down to the limit: with --seconds 1 and 0.99 s already
                // rendered, it asks for 0.01 s.
                if (limit > 0) want = std::min(want, limit - rendered);
                // Reached once the limit is used up, allowing for rounding.
                if (want <= 1e-9) break;
                double done = AudioLibrary::Advance(want);
                // Zero or less means Advance produced nothing, so the loop ends here instead of
                // turning without progress.
                if (done <= 0.0) {
                    failure = "the audio output stopped rendering";
                    break;
                }
                rendered += done;
                multi.Tick();
                // The end count is cleared at each check. The first end while the second file is
                // pending opens and starts it; later ends only feed the stop test below.
                if (ends.pendingEnds > 0) {
                    ends.pendingEnds = 0;
                    if (nextPending) {
                        nextPending = false;
                        if (!multi.Open(*next)) {
                            failure = "cannot play " + *next + ": " + LastErrorText();
                            break;
                        }
                        cap += multi.GetMediaLength();
                        multi.Start();
                    }
                }
                // Either of the fader's two sub-engines playing, or a stalled engine, keeps the
                // render going.
                bool sounding = fade->GetSubEngine(0).GetPlayState() == PS_Playing ||
                                fade->GetSubEngine(1).GetPlayState() == PS_Playing ||
                                multi.GetPlayState() == PS_Stalled;
                if (!nextPending && !sounding) break;
                if (rendered > cap) break;
            }
            // The reported length is the audio layer's own count, not the sum of the steps.
            rendered = AudioLibrary::GetRenderedSeconds();
            sampleRate = AudioLibrary::GetSampleRate();
            channels = AudioLibrary::GetChannels();
        }
    }  // the engines go: the audio layer closes and finishes the WAV file

    // A stop signal turns an otherwise complete render into a failure, so an interrupted render
    // never replaces the target.
    if (failure.empty() && CliStopSignal::Requested()) failure = "interrupted";
    if (!failure.empty()) {
        fs::remove(tmp, ec);
        return ctx.Fail(failure);
    }
    // An existing file at --out is replaced only now, after the render has completed.
    fs::rename(tmp, outPath, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return ctx.Fail("cannot write " + *out);
    }
    if (ctx.json) {
        ctx.PrintJson({{"seconds", rendered}, {"sampleRate", sampleRate}, {"channels", channels}});
    } else {
        *ctx.out << "rendered " << std::fixed << std::setprecision(2) << rendered << " s (" << sampleRate << " Hz, "
                 << channels << " channels) to " << *out << "\n";
    }
    return 0;
}
HARMORIA_CLI_COMMAND("render",
                     "render FILE --out OUT.wav [--eq G0,...,G9] [--volume V] [--from S] [--seconds N] [--replaygain off|track|album] "
                     "[--next FILE2 [--crossfade START,END]]",
                     Render);

// ---------------------------------------------------------------------------------------
const char* StateName(MediaPlayState state) {
    // Values outside the five listed fall through to "unknown".
    switch (state) {
    case PS_Closed: return "closed";
    case PS_Playing: return "playing";
    case PS_Stopped: return "stopped";
    case PS_Paused: return "paused";
    case PS_Stalled: return "stalled";
    }
    return "unknown";
}

// The player's own settings of this home ("Player" section of the settings file):
// volume, cross-fade and equalizer, as the desktop player restores them.
void ApplyPlayerSettings(const std::string& home, MediaPlayerEngine& engine) {
    IniAppSettings settings;
    settings.Open(home + "/harmoria.ini");
    // Each missing key takes its default: volume 90, cross-fade 1 with start 0 and end 3000,
    // equalizer mode 0, and all ten bands at 50.
    auto read = [&](const std::string& key, int def) {
        int v = def;
        settings.ReadInt("Player", key, v, def);
        return v;
    };
    engine.SetVolume(read("Volume", 90));
    engine.SetConfig(MECO_Crossfade, read("Crossfade", 1));
    engine.SetConfig(MECO_FadeStart, read("Start", 0));
    engine.SetConfig(MECO_FadeEnd, read("End", 3000));
    engine.SetConfig(MECO_EqualizerMode, read("Equalizer", 0));
    for (int i = 0; i < 10; ++i) engine.SetConfig(MECO_EqualizerBandStart + i, read("EQ" + std::to_string(i), 50));
    // ReplayGain reads its own keys from the same settings after the player values are set.
    ReplayGain::Load(settings, engine);
}

int Play(CliContext& ctx) {
    CliArgs args(ctx.args, {"--output", "--seconds", "--replaygain"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    const std::vector<std::string>& files = args.Positional();
    if (files.empty()) return ctx.Usage("needs at least one FILE");
    std::string output = args.Value("--output").value_or("default");
    if (output != "null" && output != "default") return ctx.Usage("--output is null or default");
    // -1 keeps the mode that ApplyPlayerSettings loads; an explicit --replaygain is applied after
    // it.
    int gainMode = -1;  // the home's setting
    if (auto v = args.Value("--replaygain"); v && (gainMode = ReplayGain::ParseMode(*v)) < 0)
        return ctx.Usage("--replaygain is off, track or album");
    double limit = -1.0;
    if (auto v = args.Value("--seconds"); v && (!ParseDouble(*v, &limit) || limit <= 0))
        return ctx.Usage("--seconds needs a number above 0");

    if (output == "null") {
        AudioOutputConfig config;
        // Keep the speed of a null output chosen in the environment (tests run faster).
        const char* env = std::getenv("HARMORIA_AUDIO_OUTPUT");
        // A null output set in the environment is kept as parsed; a missing, unparsable or
        // non-null setting falls back to a plain null output.
        if (!env || !AudioOutputConfig::Parse(env, &config) || config.kind != AudioOutputKind::Null) {
            config = AudioOutputConfig();
            config.kind = AudioOutputKind::Null;
        }
        AudioLibrary::SetOutputConfig(config);
    }
    // No window here: video plays without a picture.
    MpvPlayer::Options videoOptions = {{"vo", "null"}};
    // With --output null the video engine's sound also goes to a null audio output.
    if (output == "null") videoOptions.emplace_back("ao", "null");

    auto emit = [&](const nlohmann::json& event, const std::string& text) {
        if (ctx.json) ctx.PrintJson(event);
        else *ctx.out << text << "\n";
        // Each event is flushed at once, so a reader on a pipe sees it while playback runs.
        ctx.out->flush();
    };

    CliStopSignal guard;
    int failed = 0, played = 0;
    auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    {
        auto engines = std::make_unique<MultiEngine>();
        // multi still refers to the engine set after the player takes ownership at SetEngine, and
        // stays valid while the player lives.
        MultiEngine& multi = *engines;
        std::string handedLink;
        multi.AddEngine(std::make_unique<FadeBassEngine>());
        multi.AddEngine(std::make_unique<DShowEngine>(videoOptions));
        // A web link is not played: the engine hands its address here, and follow reports it and
        // moves on.
        multi.AddEngine(std::make_unique<HttpLinkEngine>([&](const std::string& url) { handedLink = url; }));
        ApplyPlayerSettings(ctx.home, multi);
        // Applied after the home's settings so that an explicit mode wins over the stored one.
        if (gainMode >= 0) multi.SetConfig(MECO_ReplayGainMode, gainMode);
        // The desktop program's player: the list plays end to end, each end moves it on.
        VectorTransmitter bus;
        CliTrackStarts starts;
        // starts.count is compared before and after each move to tell whether an item really
        // started.
        bus.RegisterReceiver(&starts);
        HarmoriaPlayer player(&bus);
        player.SetEngine(std::move(engines));
        player.SetPlayList(std::make_unique<FullTracksPlayList>());
        MediaPlayList& list = *player.GetPlayList();
        for (const std::string& f : files) player.Enqueue(f);

        int reported = -1;  // the list position last reported
        // After the player moved (or tried to): report the new item, and go on past items
        // that can't be played and past web links, which are handed out, not played.
        auto follow = [&](int startsBefore) {
            while (true) {
                const int pos = list.GetPos();
                // Nothing to report when the list has no position or still sits on the item
                // already reported; repeated calls within a tick stop here.
                if (pos < 0 || pos == reported) return;
                reported = pos;
                const std::string f = list.GetLocation(pos);
                const int shown = pos + 1;
                // The video engine loads in the background and answers on a later tick:
                // wait for it (no window here that must keep answering meanwhile).
                for (int i = 0; i < 750 && multi.GetPlayState() == PS_Stalled && !CliStopSignal::Requested(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    multi.Tick();
                }
                // No start counted since startsBefore, or no engine chosen, marks the item as
                // unplayable.
                if (starts.count == startsBefore || !multi.GetActiveEngine()) {
                    ++failed;
                    *ctx.err << "harmoria-cli play: cannot play " << f << "\n";
                    emit({{"event", "error"}, {"index", shown}, {"file", f}, {"message", "cannot play"}},
                         "cannot play " + f);
                } else {
                    ++played;
                    std::string engine = multi.GetActiveEngine() ? multi.GetActiveEngine()->GetEngineName() : "";
                    double length = multi.GetMediaLength();
                    emit({{"event", "start"}, {"index", shown}, {"file", f}, {"engine", engine}, {"length", length}},
                         "[" + std::to_string(shown) + "/" + std::to_string(files.size()) + "] " + f + " (" +
                             engine + ", " + Clock(length) + ")");
                    // A normal item keeps playing; follow returns and the main loop takes over.
                    if (handedLink.empty()) return;
                    emit({{"event", "link"}, {"index", shown}, {"url", handedLink}}, "link: " + handedLink);
                    handedLink.clear();
                    multi.Close();
                }
                // The count is taken again before Next, so the following check sees only the start
                // that Next causes.
                startsBefore = starts.count;
                player.Next();
            }
        };
        player.Start();
        // The first item is judged against a start count of 0.
        follow(0);

        double nextReport = 1.0;
        while (!CliStopSignal::Requested()) {
            // The limit is wall-clock time since the command began, including waits for the video
            // engine.
            if (limit > 0 && elapsed() >= limit) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int startsBefore = starts.count;
            player.Tick();  // an end moves the player to the next item
            follow(startsBefore);
            MediaPlayState state = multi.GetPlayState();
            bool sounding = state == PS_Playing || state == PS_Stalled;
            // Stops when nothing sounds and the list has no item after the current one.
            if (!sounding && list.GetNextIndex(list.GetPos()) == -1) break;
            if (elapsed() >= nextReport) {
                // nextReport moves on by one second each time rather than to the current time, so
                // position lines keep about a one-second rhythm.
                nextReport += 1.0;
                if (sounding) {
                    double pos = multi.GetMediaPos(), length = multi.GetMediaLength();
                    emit({{"event", "position"},
                          {"index", list.GetPos() + 1},
                          {"file", multi.GetLocation()},
                          {"position", pos},
                          {"length", length},
                          {"state", StateName(state)}},
                         "  " + Clock(pos) + " / " + Clock(length));
                }
            }
        }
        // The engines are closed and the receiver is taken off the bus before the block ends and
        // destroys the player, starts and bus.
        multi.Close();
        bus.UnregisterReceiver(&starts);
    }
    emit({{"event", "end"}, {"played", played}, {"failed", failed}, {"seconds", elapsed()}},
         "played " + std::to_string(played) + " of " + std::to_string(files.size()));
    // Any unplayable item gives exit code 1, even when the others played.
    return failed > 0 ? 1 : 0;
}
HARMORIA_CLI_COMMAND("play", "play FILE... [--output null|default] [--seconds N] [--replaygain off|track|album]", Play);

}  // namespace
