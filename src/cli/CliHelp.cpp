/*
 * Builds harmoria-cli's help text from a fixed table of descriptions keyed by command name.
 * PrintOverview lists every command returned by CliRegistry::All(), each followed by the first
 * line of its description in an aligned column. PrintCommand prints one command's usage string and
 * its whole description. A command with no entry in the table gets an empty description, so the
 * overview shows only its name and its own help shows only its usage. AsksForHelp lets the caller
 * decide whether a command's arguments ask for this help instead of running the command.
 */
#include "cli/CliHelp.h"

#include "cli/CliCommand.h"

#include <algorithm>
#include <map>
#include <ostream>

namespace {

// First line: the summary shown in the overview; the rest only in the command's own help.
const std::map<std::string, std::string>& Descriptions() {
    // Built once on the first call and returned by reference. Keys must match the registered
    // command names exactly, or the command gets no text. Everything before the first newline is
    // the summary, so each summary must fit on one line.
    static const std::map<std::string, std::string> texts = {
        {"scan",
         "Adds folders to the library and reads their files.\n"
         "Each PATH that is not a collection yet becomes one (its kind detected as the desktop\n"
         "program does); then every collection named is updated in full. Every PATH is checked\n"
         "before any is added."},
        {"update",
         "Brings collections up to date with their files.\n"
         "With no ID every collection is updated. --quick only adds new files."},
        {"collections", "Lists the collections with their tracks, durations and sizes."},
        {"tracks",
         "Lists tracks of the library.\n"
         "--artist, --album, --genre and --year match names exactly, ignoring case; --collection\n"
         "takes a collection ID; --search is the quick search of the desktop program;\n"
         "--min-rating takes stars (0-5). --sort takes column names separated by commas, each\n"
         "with an optional leading \"-\" for descending order: id, title, artist, album, genre,\n"
         "year, trackNo, duration, bitrate, size, rating, type, path, collectionId, dateAdded.\n"
         "--limit keeps the first N."},
        {"artists", "Lists the artists with their track counts."},
        {"albums", "Lists the albums with their artists and track counts."},
        {"genres", "Lists the genres with their track counts."},
        {"years", "Lists the years with their track counts."},
        {"months", "Lists the months tracks were added in, with their track counts."},
        {"tags",
         "Reads a file's tags as the library would.\n"
         "--depth (0-100) sets how deeply the file is read (the TagManager/Manually option;\n"
         "default from the settings)."},
        {"set-tags",
         "Writes the given fields to a file's tags.\n"
         "A --rating is the stored value 0-255 (one star is 50)."},
        {"parse-name",
         "Derives tags from a file name.\n"
         "Without --pattern the automatic patterns are tried. A pattern is made of codes, one\n"
         "divider character between two codes ('$n-$a-$t'): $a artist, $l album, $t title,\n"
         "$n track number, $y year, $d a part to skip. It is matched against the file name\n"
         "without its extension, and one folder more for each '/' divider ('$a/$l/$n-$t')."},
        {"rename",
         "Renames a file from its tags by a pattern.\n"
         "The pattern's codes ($a artist, $l album, $t title, $n track number, $y year) are\n"
         "replaced by the tags, other text is kept ('$n - $a - $t'). An existing file is never\n"
         "overwritten; the extension is kept."},
        {"rate",
         "Sets a track's rating in stars (0-5, halves allowed).\n"
         "The library always keeps it; the file's tags too when the tagging options say so."},
        {"export",
         "Writes the library's tracks to an XML file.\n"
         "With --history the play history is written instead."},
        {"import", "Reads an XML track list into a new virtual-tracks collection."},
        {"history",
         "Shows the play history: top songs, top artists or the play log.\n"
         "--tracks (the default) lists the top songs, --artists the top artists, --log every\n"
         "play; --since and --until (YYYY-MM-DD) bound the dates, --limit the rows."},
        {"log-play",
         "Records a play in the history.\n"
         "--at gives the local time of the play (default now); --action is 1 for played, 2 for\n"
         "started by the user."},
        {"play",
         "Plays files through the player, one after another.\n"
         "Prints the current item and position once a second, to the end of the list or for\n"
         "--seconds. --output null plays silently. With --json, one JSON object per line.\n"
         "--replaygain off, track or album overrides the home's gain mode."},
        {"render",
         "Plays a file into a WAV file as fast as it decodes.\n"
         "--eq takes ten equalizer gains 0-100 (50 is flat); --volume 0-100; --from starts at\n"
         "S seconds; --seconds stops after N; --next FILE2 follows the file without a gap, or\n"
         "cross-fades into it with --crossfade, the fade's start and end in milliseconds.\n"
         "--replaygain track or album plays the files at their tagged gain (by default they\n"
         "play as they are)."},
        {"replaygain",
         "Measures files' loudness and tags them with their gains.\n"
         "Each file's EBU R128 loudness and true peak give the gain to the ReplayGain reference\n"
         "(-18 LUFS), written in the file's own tag convention. With --album the files are one\n"
         "album and get its gain and peak as well."},
        {"discid",
         "Computes the CDDB disc id and query of an audio CD.\n"
         "The table of contents is given in frames: the first and last track, the lead-out,\n"
         "then each track's offset."},
        {"version", "Prints the program's name and build number."},
    };
    return texts;
}

// When there is no newline, find returns npos and substr(0, npos) keeps the whole text; an empty
// description stays empty.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

namespace CliHelp {

// Both lookups use the same static map, so comparing against end() is valid; an unknown command
// yields an empty string rather than an error.
std::string Description(const std::string& command) {
    const auto it = Descriptions().find(command);
    return it == Descriptions().end() ? std::string() : it->second;
}

bool AsksForHelp(const std::vector<std::string>& args) {
    // "-h" counts only when it is the sole argument: "tags -h" asks for help, while "tags FILE -h"
    // passes "-h" on to the command.
    if (args.size() == 1 && args[0] == "-h") return true;
    // "--help" asks for help wherever it appears among the arguments.
    return std::find(args.begin(), args.end(), "--help") != args.end();
}

void PrintOverview(std::ostream& os) {
    os << "usage: harmoria-cli [--home DIR] [--json] COMMAND [ARGS]\n"
          "\n"
          "The Harmoria music library from the command line: scanning, listing, tagging,\n"
          "playing and the play history.\n"
          "\n"
          "options:\n"
          "  --home DIR  the home folder (default $HARMORIA_HOME, else $XDG_DATA_HOME/harmoria,\n"
          "              else ~/.local/share/harmoria); created if missing\n"
          "  --json      print one JSON document instead of text\n"
          "  --help      print this help; 'harmoria-cli COMMAND --help' describes a command\n"
          "  --version   print the program's name and build number (as 'version')\n"
          "\n"
          "commands:\n";
    // Holds the longest command name, so that every summary starts two spaces past it.
    size_t width = 0;
    const std::vector<const CliCommandInfo*> all = CliRegistry::All();
    // First pass only measures: the column width must be known before any row is written.
    for (const CliCommandInfo* c : all) width = std::max(width, c->name.size());
    for (const CliCommandInfo* c : all) {
        const std::string summary = FirstLine(Description(c->name));
        os << "  " << c->name;
        // With names "scan" and "collections" the width is 11, so "scan" gets 11 - 4 + 2 = 9
        // spaces. Padding is skipped when there is no summary, so such rows end right after the
        // name.
        if (!summary.empty()) os << std::string(width - c->name.size() + 2, ' ') << summary;
        os << "\n";
    }
    os << "\n"
          "Exit status: 0 success, 1 failure, 2 usage error.\n";
}

void PrintCommand(std::ostream& os, const CliCommandInfo& command) {
    // The usage string comes after the global options, matching the overview's usage line.
    os << "usage: harmoria-cli [--home DIR] [--json] " << command.usage << "\n";
    const std::string text = Description(command.name);
    // The full text, including the lines the overview leaves out, is separated from the usage line
    // by a blank line.
    if (!text.empty()) os << "\n" << text << "\n";
}

}  // namespace CliHelp
