// harmoria-cli commands about audio CDs: the CDDB disc id of a table of contents.
#include <cstdio>
#include <cstdlib>

#include "cli/CliCommand.h"
#include "collections/AudioCDInfo.h"
#include "collections/FreeDB.h"

namespace {

bool ParseFrames(const std::string& text, int* out) {
    // Rejected up front, because strtol on an empty string leaves end at the terminator and would
    // accept it as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // At 75 frames a second the bound is 450000 frames; an overflowing strtol result lands above
    // it and fails too. FIRST and LAST pass through here as well.
    if (*end != '\0' || v < 0 || v > 100 * 60 * 75) return false;  // 100 minutes at most
    *out = static_cast<int>(v);
    return true;
}

// discid FIRST LAST LEADOUT OFFSET...: frames, the two-second lead-in included.
int DiscId(CliContext& ctx) {
    const std::vector<std::string>& a = ctx.args;
    if (a.size() < 4) return ctx.Usage("needs FIRST LAST LEADOUT and one OFFSET per track");
    int first = 0, last = 0, leadOut = 0;
    if (!ParseFrames(a[0], &first) || !ParseFrames(a[1], &last) || first < 1 || last < first || last > 99)
        return ctx.Usage("FIRST and LAST are track numbers 1-99, FIRST <= LAST");
    if (!ParseFrames(a[2], &leadOut)) return ctx.Usage("LEADOUT is a frame number");
    const size_t tracks = static_cast<size_t>(last - first + 1);
    // There is exactly one offset per track from FIRST to LAST: FIRST 1, LAST 12 means 12 tracks
    // and so 15 arguments.
    if (a.size() != 3 + tracks) return ctx.Usage("needs " + std::to_string(tracks) + " OFFSETs, one per track");
    std::vector<int> starts(tracks);
    for (size_t i = 0; i < tracks; ++i)
        if (!ParseFrames(a[3 + i], &starts[i])) return ctx.Fail("not a frame number: '" + a[3 + i] + "'");
    AudioCDInfo disc;
    if (!disc.SetTableOfContents(starts, leadOut))
        return ctx.Fail("the offsets must rise and end before the lead-out");
    char id[16];
    // Eight lowercase hex digits, zero-padded; the buffer holds them plus the terminator.
    std::snprintf(id, sizeof id, "%08x", disc.discID);
    std::string query = FreeDB::QueryCommand(disc);
    // Every '+' in the query text is printed as a space.
    for (char& c : query)
        if (c == '+') c = ' ';
    if (ctx.json) ctx.PrintJson({{"discid", id}, {"query", query}});
    else *ctx.out << id << "\n" << query << "\n";
    return 0;
}
HARMORIA_CLI_COMMAND("discid", "discid FIRST LAST LEADOUT OFFSET...", DiscId);

}  // namespace
