// harmoria-cli commands over the taggers: tags, set-tags, parse-name, rename.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliLibraryFile.h"
#include "cli/CliLibraryHome.h"
#include "core/HomeFolder.h"
#include "core/IniAppSettings.h"
#include "library/SQLManager.h"
#include "tagging/EnhTagLibTagger.h"
#include "tagging/FileNameParser.h"
#include "tagging/FileNameTagger.h"
#include "tagging/TagManagerOptions.h"

namespace fs = std::filesystem;

namespace {

// Whole decimal number in [lo, hi]; nothing else in the text.
std::optional<int> ParseNumber(const std::string& text, int lo, int hi) {
    // Needed because strtol on "" returns 0 with end on the terminator, so an empty text would
    // otherwise parse as 0.
    if (text.empty()) return std::nullopt;
    // errno is cleared so that an ERANGE from this call alone is seen; "99999999999999999999" is
    // refused this way, and "12a" is refused by the end check.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    // The cast keeps the value, since v already lies within [lo, hi].
    return static_cast<int>(v);
}

// Opens the settings file in the command's home folder on each call and loads the tagging options
// from it.
TagManagerOptions LoadOptions(const CliContext& ctx) {
    IniAppSettings settings;
    settings.Open(HomeFolder::Join(ctx.home, IniAppSettings::DefaultFileName));
    TagManagerOptions options;
    options.Load(settings);
    return options;
}

// stat follows symbolic links, so a link to a regular file passes, while folders and missing paths
// do not.
bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Emits only the fields whose bit is in mask, plus the mask itself, so a read that filled nothing
// gives {"mask": 0}.
nlohmann::json FieldsJson(const TagInfo& t, unsigned int mask) {
    nlohmann::json j;
    j["mask"] = mask;
    if (mask & TIF_Title) j["title"] = t.Title;
    if (mask & TIF_Artist) j["artist"] = t.Artist;
    if (mask & TIF_Album) j["album"] = t.Album;
    if (mask & TIF_Genre) j["genre"] = t.Genre;
    if (mask & TIF_Comment) j["comment"] = t.Comment;
    if (mask & TIF_Lyrics) j["lyrics"] = t.Lyrics;
    if (mask & TIF_Year) j["year"] = t.Year;
    if (mask & TIF_TrackNo) j["trackNo"] = t.TrackNo;
    if (mask & TIF_Duration) j["duration"] = t.Duration;
    if (mask & TIF_Bitrate) j["bitrate"] = t.Bitrate;
    if (mask & TIF_Size) j["size"] = t.Size;
    if (mask & TIF_Rating) j["rating"] = t.Rating;
    return j;
}

// Prints the present keys in a fixed order with mask last; strings appear as they are, and other
// values through dump, e.g. a year of 1999 as "1999".
void PrintFields(const CliContext& ctx, const nlohmann::json& j) {
    static const char* const order[] = {"title", "artist", "album", "genre", "comment", "lyrics", "year",
                                        "trackNo", "duration", "bitrate", "size", "rating", "mask"};
    std::vector<std::vector<std::string>> rows;
    for (const char* key : order) {
        if (!j.contains(key)) continue;
        const nlohmann::json& v = j[key];
        rows.push_back({key, v.is_string() ? v.get<std::string>() : v.dump()});
    }
    ctx.PrintTable({"field", "value"}, rows);
}

int Tags(CliContext& ctx) {
    CliArgs args(ctx.args, {"--depth"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("tags takes one file");
    // The full path: the file-name patterns look at its folders.
    const std::string file = CliLibraryFile::LibraryPath(args.Positional()[0]);
    // The read depth comes from the settings unless --depth overrides it.
    int depth = LoadOptions(ctx).manualDepth;
    if (auto d = args.Value("--depth")) {
        auto v = ParseNumber(*d, 0, 100);
        if (!v) return ctx.Usage("--depth takes a number from 0 to 100, not '" + *d + "'");
        depth = *v;
    }
    // Checked after the options, so a bad option is reported as a usage error even when the file
    // is missing.
    if (!IsRegularFile(file)) return ctx.Fail("cannot open " + args.Positional()[0]);
    EnhTagLibTagger tagger;
    // The depth goes in as the tagger's option 0, the same way SetTags and Rename set it.
    tagger.SetOption(0, depth);
    TagInfo info;
    // Read returns the bits of the fields it filled, which also select what is printed.
    const unsigned int mask = tagger.Read(file, info);
    const nlohmann::json j = FieldsJson(info, mask);
    if (ctx.json)
        ctx.PrintJson(j);
    else
        PrintFields(ctx, j);
    return 0;
}

// Each given option fills its field and sets its bit in ValidFields, and only fields with a bit
// set are written.
int SetTags(CliContext& ctx) {
    CliArgs args(ctx.args, {"--title", "--artist", "--album", "--genre", "--year", "--track", "--comment",
                            "--lyrics", "--rating"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("set-tags takes one file");
    const std::string file = CliLibraryFile::LibraryPath(args.Positional()[0]);
    TagInfo info;
    auto text = [&](const char* option, std::string& field, unsigned int bit) {
        if (auto v = args.Value(option)) {
            field = *v;
            info.ValidFields |= bit;
        }
    };
    text("--title", info.Title, TIF_Title);
    text("--artist", info.Artist, TIF_Artist);
    text("--album", info.Album, TIF_Album);
    text("--genre", info.Genre, TIF_Genre);
    text("--comment", info.Comment, TIF_Comment);
    text("--lyrics", info.Lyrics, TIF_Lyrics);
    struct NumberOption {
        const char* option;
        int* field;
        unsigned int bit;
        int max;
    };
    // The bounds are 0 to 9999 for the year, 0 to INT_MAX for the track and 0 to 255 for the
    // rating; the first bad number ends the command before the file is touched.
    for (const NumberOption& n : {NumberOption{"--year", &info.Year, TIF_Year, 9999},
                                  NumberOption{"--track", &info.TrackNo, TIF_TrackNo, INT_MAX},
                                  NumberOption{"--rating", &info.Rating, TIF_Rating, 255}}) {
        if (auto v = args.Value(n.option)) {
            auto parsed = ParseNumber(*v, 0, n.max);
            if (!parsed)
                return ctx.Usage(std::string(n.option) + " takes a number from 0 to " + std::to_string(n.max) +
                                 ", not '" + *v + "'");
            *n.field = *parsed;
            info.ValidFields |= n.bit;
        }
    }
    if (info.ValidFields == 0) return ctx.Usage("set-tags needs at least one field to write");
    if (!IsRegularFile(file)) return ctx.Fail("cannot open " + args.Positional()[0]);

    // The library is opened before writing, so a library that cannot be opened leaves the file
    // unchanged.
    CliLibraryFile library(ctx, file);
    std::string error;
    if (!library.Open(error)) return ctx.Fail(error);

    EnhTagLibTagger tagger;
    const unsigned int written = tagger.Write(file, info);
    // Nothing written: when every requested field was lyrics or rating and the format holds
    // neither (e.g. only --rating 5), the message names that cause; otherwise it is a plain write
    // failure.
    if (written == 0) {
        if (!TagLibTagger::HasLyricsAndRating(TagLibTagger::FormatOf(file)) &&
            (info.ValidFields & ~static_cast<unsigned int>(TIF_Lyrics | TIF_Rating)) == 0)
            return ctx.Fail(file + ": this format keeps no lyrics or rating");
        return ctx.Fail("cannot write the tags of " + file);
    }
    // The file is read back, so the library record mirrors what the file now holds rather than
    // what was requested.
    if (library.InLibrary()) {
        tagger.SetOption(0, LoadOptions(ctx).manualDepth);
        TagInfo now;
        now.ValidFields = tagger.Read(file, now);
        if (!library.UpdateFromTags(now)) return ctx.Fail("tags written, but the library record of " + file + " could not be updated");
    }
    if (ctx.json) {
        ctx.PrintJson({{"written", written}});
    } else {
        *ctx.out << "written: " << written << "\n";
        // Fewer writable bits came back than were asked for; this is reported on the error stream
        // as a format without lyrics or rating, and the exit status stays 0.
        if (written != (info.ValidFields & TIF_WritableMask))
            *ctx.err << "harmoria-cli set-tags: " << file << ": this format keeps no lyrics or rating\n";
    }
    return 0;
}

// Works on the text of the path only; the file does not need to exist.
int ParseName(CliContext& ctx) {
    CliArgs args(ctx.args, {"--pattern"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("parse-name takes one path");
    std::string path = args.Positional()[0];
    // Guards the path[0] test below against an empty argument.
    if (path.empty()) return ctx.Usage("parse-name takes one path");
    // A bare name is taken in the current folder, so the patterns have a folder to start from.
    if (path[0] != '/') {
        std::error_code ec;
        // lexically_normal drops "." and ".." parts, so "./a/../b.mp3" run from /music becomes
        // "/music/b.mp3".
        path = fs::absolute(path, ec).lexically_normal().string();
    }
    FileNameParser parser;
    const std::optional<std::string> pattern = args.Value("--pattern");
    // Without --pattern the parser tries its own patterns; a zero result means none matched.
    const int ok = pattern ? parser.ParseFileName(path, *pattern) : parser.ParseFileName(path);
    if (!ok) return ctx.Fail(args.Positional()[0] + ": " + parser.LastError());
    TagInfo info;
    const unsigned int mask = FileNameTagger::CopyParsed(parser, info);
    nlohmann::json j = FieldsJson(info, mask);
    if (ctx.json) {
        j["pattern"] = parser.MatchedPattern();
        ctx.PrintJson(j);
    } else {
        PrintFields(ctx, j);
        *ctx.out << "pattern: " << parser.MatchedPattern() << "\n";
    }
    return 0;
}

// The file's current tags supply the values for the pattern, and the parser builds the new name
// and calls store to keep the library in step.
int Rename(CliContext& ctx) {
    CliArgs args(ctx.args, {"--pattern"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("rename takes one file");
    const std::optional<std::string> pattern = args.Value("--pattern");
    // An empty --pattern is refused the same way as a missing one.
    if (!pattern || pattern->empty()) return ctx.Usage("rename needs --pattern");
    const std::string file = CliLibraryFile::LibraryPath(args.Positional()[0]);
    if (!IsRegularFile(file)) return ctx.Fail("cannot open " + args.Positional()[0]);

    CliLibraryFile library(ctx, file);
    std::string error;
    if (!library.Open(error)) return ctx.Fail(error);

    EnhTagLibTagger tagger;
    tagger.SetOption(0, LoadOptions(ctx).manualDepth);
    TagInfo info;
    // The result is ignored: fields the file lacks keep the defaults of TagInfo.
    tagger.Read(file, info);
    FileNameParser::NameValues values;
    values.artist = info.Artist;
    values.album = info.Album;
    values.title = info.Title;
    values.trackNo = info.TrackNo;
    values.year = info.Year;
    std::string to;
    // The library follows the file; when it cannot, the file gets its old name back.
    auto store = [&library](const std::string& newPath) { return !library.InLibrary() || library.UpdateLocation(newPath); };
    if (!FileNameParser::Rename(file, *pattern, values, store, to, &error)) return ctx.Fail(file + ": " + error);
    if (ctx.json)
        ctx.PrintJson({{"from", file}, {"to", to}});
    else
        *ctx.out << file << " -> " << to << "\n";
    return 0;
}

// rate ID STARS: the library's rating, and the file's when the tagging options allow it.
int Rate(CliContext& ctx) {
    // The arguments are taken raw rather than through CliArgs, so exactly two words are accepted
    // and options are not recognised.
    if (ctx.args.size() != 2) return ctx.Usage("rate needs a track ID and a number of stars");
    const auto id = ParseNumber(ctx.args[0], 1, INT_MAX);
    if (!id) return ctx.Usage("not a track ID: '" + ctx.args[0] + "'");
    char* end = nullptr;
    const double stars = std::strtod(ctx.args[1].c_str(), &end);
    // Whole and half stars only.
    if (ctx.args[1].empty() || *end != '\0' || !(stars >= 0 && stars <= 5) || stars * 2 != static_cast<int>(stars * 2))
        return ctx.Usage("STARS is 0 to 5 in halves, not '" + ctx.args[1] + "'");
    // Stars map to 0..250 in steps of 25, e.g. 3.5 stars become 175.
    const int rating = static_cast<int>(stars * 50);

    CliLibraryHome home(ctx);
    std::string error;
    if (!home.Open(CliLibraryHome::Change, error)) return ctx.Fail(error);
    FullTrackRecordSP track;
    if (!home.Sql().GetFullTrackRecord(*id, track) || !track) return ctx.Fail("no track with ID " + ctx.args[0]);
    // An unchanged rating writes nothing, neither to the library nor to the file, yet still
    // reports success.
    if (track->track.rating != rating) {
        track->track.rating = rating;
        if (!home.Sql().UpdateTrackRecord(track->track)) return ctx.Fail("cannot store the rating of track " + ctx.args[0]);
        TagManagerOptions options;
        options.Load(home.Settings());
        // The file is written only when the tagging options let a rating through and the location
        // is a regular file; a failed file write is just a warning, because the library already
        // holds the new rating.
        if (options.FilterWriteMask(TIF_Rating) != 0 && IsRegularFile(track->track.location)) {
            TagInfo tag;
            tag.Rating = rating;
            tag.ValidFields = TIF_Rating;
            EnhTagLibTagger tagger;
            if (tagger.Write(track->track.location, tag) == 0)
                *ctx.err << "harmoria-cli rate: " << track->track.location << ": the file keeps no rating\n";
        }
    }
    if (ctx.json) ctx.PrintJson({{"id", *id}, {"rating", rating}});
    else *ctx.out << "track " << *id << ": " << rating << "\n";
    return 0;
}

HARMORIA_CLI_COMMAND("tags", "tags FILE [--depth N]", Tags);
HARMORIA_CLI_COMMAND("rate", "rate ID STARS", Rate);
HARMORIA_CLI_COMMAND("set-tags",
                     "set-tags FILE [--title T] [--artist A] [--album L] [--genre G] [--year N] [--track N] "
                     "[--comment C] [--lyrics TEXT] [--rating R]",
                     SetTags);
HARMORIA_CLI_COMMAND("parse-name", "parse-name PATH [--pattern P]", ParseName);
HARMORIA_CLI_COMMAND("rename", "rename FILE --pattern P", Rename);

}  // namespace
