/*
 * Maps each AppOption index to the section, key and default of an integer setting, and moves a
 * whole array of values between that table and an AppSettings store. Row gives bounds-checked
 * access to one entry, and Defaults builds a fresh array from the table. Load and Save walk every
 * row in index order. For an IniAppSettings they wrap the walk in BeginBatch and EndBatch; other
 * stores get one call per row.
 */
#include "core/OptionTable.h"

#include "core/AppSettings.h"
#include "core/IniAppSettings.h"

namespace {

// Row order must follow AppOption order, because index i of the enum reads and writes kRows[i].
// The index comments every five rows are for checking against the enum.
const OptionRow kRows[OptionTable::Count] = {
    {"General", "Debugging", 0},
    {"General", "Messenger now playing", 1},
    {"General", "LastFM Scrobbler", 0},
    {"General", "History", 1},
    {"General", "Transparency", 128},
    {"General", "Check for updates", 1},
    {"General", "Days between check", 5},
    {"General", "LastCheck", 0},
    {"General", "Days", 30},
    {"General", "LastVersion", 0},
    {"General", "Automatically update database after (sec)", 0},  // 10
    {"General", "Activation delay", 300},
    {"General", "Minimize to Tray", 1},
    {"General", "Use multimedia hotkeys", 1},
    {"General", "Online Service", -1},
    {"TagManager", "Enabled", 1},  // 15
    {"TagManager", "Comments", 1},
    {"TagManager", "Lyrics", 1},
    {"TagManager", "Rating", 0},
    {"TagManager", "Auto", 50},
    {"TagManager", "Manually", 100},  // 20
    {"Player", "Play Control", 3},
    {"Player", "Auto Continue Mode", 0},
    {"Player", "Volume", 90},
    {"Player", "Remember Last Track", 1},
    {"Player", "LastTrackIndex", 0},  // 25
    {"Player", "Remember Time", 0},
    {"Player", "LastTime", 0},
    {"Player", "Auto Play", 0},
    {"Player", "Crossfade", 1},
    {"Player", "Start", 0},  // 30
    {"Player", "End", 3000},
    {"Player", "Equalizer", 0},
    {"InfoManager", "Artist Biography", 1},
    {"InfoManager", "Album review", 1},
    {"InfoManager", "Lyrics", 0},  // 35
    {"InfoManager", "Artist picture", 1},
    {"InfoManager", "Album picture", 1},
    {"InfoManager", "Activation delay", 3},
    {"InfoManager", "Use folder images", 1},
    {"InfoControl", "Artist Biography", 1},  // 40
    {"InfoControl", "Album review", 1},
    {"InfoControl", "Comments", 0},
    {"InfoControl", "Lyrics", 1},
    {"InfoControl", "Personal", 0},
    {"InfoControl", "Tablatures", 0},  // 45
    {"InfoControl", "Artist picture", 1},
    {"InfoControl", "Album picture", 1},
    {"ViewerPane", "Auto", 1},
    {"ViewerPane", "Mode", 1},
    {"ViewerPane", "Sync with player", 1},  // 50
    {"MiniPlayer", "Behaviour", 1},
    {"MiniPlayer", "Transparency", 140},
    {"MiniPlayer", "Tooltips", 1},
    {"MiniPlayer", "Extra Info", 1},
    {"MiniPlayer", "Maximum size", 250},  // 55
    {"Tree", "Number of Tracks", 1},
    {"Tree", "Year", 1},
    {"Tree", "Item Grouping", 0},
    {"Tree", "Min number of Tracks", 3},
    {"Tree", "Mode", 1},  // 60
    {"Tree", "Artist", 1},
    {"Tree", "Album", 10},
    {"Tree", "Genre", 1},
    {"Tree", "Collection", 1},
    {"Tree", "Year", 1},  // 65: shares its key with row 57, as existing files have it
    {"Tree", "Month", 1},
    {"Tree", "Filter", 1},
    {"Tree", "Style", 3},
};

// OPT_Last counts the enum values, so adding or removing an option without a matching row fails
// the build.
static_assert(OPT_Last == OptionTable::Count, "option names and rows must match");

}  // namespace

const OptionRow* OptionTable::Row(int index) {
    // Negative or too-large indexes give nullptr instead of reading past the table.
    if (index < 0 || index >= Count) return nullptr;
    return &kRows[index];
}

OptionTable::Values OptionTable::Defaults() {
    Values values{};
    for (int i = 0; i < Count; ++i) values[size_t(i)] = kRows[i].defaultValue;
    return values;
}

void OptionTable::Load(AppSettings& settings, Values& values) {
    // One read of the file for the whole table.
    auto* ini = dynamic_cast<IniAppSettings*>(&settings);
    if (ini) ini->BeginBatch();
    for (int i = 0; i < Count; ++i)
        settings.ReadInt(kRows[i].section, kRows[i].key, values[size_t(i)], kRows[i].defaultValue);
    if (ini) ini->EndBatch();
}

void OptionTable::Save(AppSettings& settings, const Values& values) {
    // One rewrite of the file for the whole table instead of one per row.
    auto* ini = dynamic_cast<IniAppSettings*>(&settings);
    if (ini) ini->BeginBatch();
    // Row 65 is written after row 57 under the same section and key, so its value is the last one
    // written for that key.
    for (int i = 0; i < Count; ++i) settings.WriteInt(kRows[i].section, kRows[i].key, values[size_t(i)]);
    if (ini) ini->EndBatch();
}
