/*
 * Works out the mini player's text, icons, time and geometry for a window to draw. Tick runs on
 * each timer beat: it finds the current item, rebuilds the title and icons through BuildLine only
 * when the length differs from m_cachedLength, and always returns a fresh remaining time.
 * SetExtraInfo and a tick without an item reset that cache, which forces the next rebuild.
 */
#include "ui/MiniPlayerModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/TextFormat.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "library/DataRecords.h"
#include "library/HistoryRecords.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"

namespace {

std::string Bold(const std::string& label, const std::string& value) {
    return "<b>" + TextFormat::HtmlEscaped(label) + "</b>: " + value;
}

constexpr int kInfoIcons[4] = {31, 32, 33, 34};  // comments, lyrics, personal notes, tablatures
}  // namespace

void MiniPlayerModel::SetExtraInfo(bool on) {
    // -1 differs from any real length, so the next tick rebuilds the line with or without the
    // extra icons.
    if (on != m_extraInfo) m_cachedLength = -1.0;
    m_extraInfo = on;
}

std::vector<int> MiniPlayerModel::RatingIcons(int rating) {
    std::vector<int> icons;
    // Units of 50: rating 175 gives 3.5, three 36 icons; 60 gives 1.2, one 37; exactly 50 gives
    // one 39; 0 gives none.
    double r = rating / 50.0;
    if (r > 0 && r <= 1) icons.push_back(39);
    while (r > 1) {
        r -= 1;
        icons.push_back(r >= 0.5 ? 36 : 37);
    }
    return icons;
}

std::string MiniPlayerModel::RemainingText(double length, double position) {
    // Truncates to whole seconds: length 125.7 at position 10.2 leaves 115, shown as "01:55"; a
    // position past the end shows "00:00".
    int left = static_cast<int>(length - position);
    if (left < 0) left = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", left / 60, left % 60);
    return buf;
}

int MiniPlayerModel::WheelVolume(int volume, bool awayFromUser) {
    return std::clamp(volume + (awayFromUser ? 5 : -5), 0, 100);
}

void MiniPlayerModel::Snap(int& x, int& y, const Rect& wa, int virtualScreenWidth, int height) {
    const int right = wa.x + wa.width, bottom = wa.y + wa.height;
    // Each axis snaps to the first edge within kSnap that is tried, in order. With a work area
    // from 0 to 1920, x 1720 lies 8 from 1728 (right edge less kFixedWidth) and becomes 1728.
    if (std::abs(x - wa.x) < kSnap)
        x = wa.x;
    else if (std::abs(x - (right - kFixedWidth)) < kSnap)
        x = right - kFixedWidth;
    else if (x < kSnap)
        x = 0;
    else if (x > virtualScreenWidth - kFixedWidth - kSnap)
        x = virtualScreenWidth - kFixedWidth;
    if (y - wa.y < kSnap)
        y = wa.y;
    else if (bottom - y - height < kSnap)
        y = bottom - height;
}

bool MiniPlayerModel::ShouldShow(int behaviour, bool mainHiddenOrMinimised, bool showFlag) {
    switch (behaviour) {
        case 1: return mainHiddenOrMinimised;
        case 2: return true;
        case 4: return showFlag;
        default: return false;
    }
}

MiniPlayerModel::TickResult MiniPlayerModel::Tick(PrgAPI& api, MediaPlayer& player) {
    TickResult r;
    MediaPlayList* list = player.GetPlayList();
    MediaPlayerEngine* engine = player.GetEngine();
    const int index = list ? list->GetPos() : -1;
    // With no current item the cache is reset, so the next item always rebuilds.
    if (index < 0) {
        m_cachedLength = -1.0;
        return r;
    }
    r.hasItem = true;
    double length = engine ? engine->GetMediaLength() : 0.0;
    // An engine length of 0 falls back to the list's stored duration.
    if (length == 0.0) length = list->GetItemNumber(PLN_Duration, index);
    // A changed length stands for a changed item; two items of equal length in a row keep the old
    // line.
    if (length != m_cachedLength) {
        m_cachedLength = length;
        BuildLine(api, player, index);
        r.rebuilt = true;
    }
    r.time = RemainingText(length, engine ? engine->GetMediaPos() : 0.0);
    return r;
}

void MiniPlayerModel::BuildLine(PrgAPI& api, MediaPlayer& player, int index) {
    MediaPlayList* list = player.GetPlayList();
    const std::string title = list->GetItemText(PLT_Title, index);
    const std::string artist = list->GetItemText(PLT_Artist, index);
    m_title = "<s>" + TextFormat::HtmlEscaped(title) + "</s> - " + TextFormat::HtmlEscaped(artist);
    m_icons.clear();
    if (!m_extraInfo) return;
    SQLManager* sql = api.GetSQLManager();
    TrackHistoryStats stats;
    if (sql && sql->GetTrackHistoryStats(artist, title, nullptr, nullptr, stats) && stats.rank != 0) {
        char rank[32];
        std::snprintf(rank, sizeof rank, " (#%d)", stats.rank);
        m_title += rank;
    }
    FullTrackRecordSP track;
    if (!api.GetActionManager()->GetFullTrackRecordByLocation(track, list->GetLocation(index))) return;
    const int kind = track->track.type;
    // The type icon is chosen by the range of the type number: below 100, below 200, or above.
    m_icons.push_back({kind < 100   ? 28
                       : kind < 200 ? 29
                                    : 30,
                       Bold(api.GetString(108), TextFormat::HtmlEscaped(api.GetStringForTrackType(kind)))});
    for (const int icon : RatingIcons(track->track.rating)) m_icons.push_back({icon, ""});
    const std::time_t added = track->track.dateAdded.ToTimeT();
    if (!track->track.dateAdded.IsZero() && api.IsNew(added, false))
        m_icons.push_back({41, Bold(api.GetString(114), TextFormat::HtmlEscaped(PrgAPI::FormatDateRelative(added)))});
    // Only ranks 1 to 100 get an icon, and the top ten get a different one.
    if (stats.rank >= 1 && stats.rank <= 100) {
        char line[64];
        std::snprintf(line, sizeof line, "%d<br>", stats.rank);
        m_icons.push_back({stats.rank <= 10 ? 23 : 24,
                           Bold(api.GetString(131), line) + Bold(api.GetString(132), std::to_string(stats.hits))});
    }
    if (!sql) return;
    // One look at which texts exist, then only those are read.
    const int mask = sql->GetTrackInfoMask(track->track.ID);
    for (int type = 3; type <= 6; ++type) {
        InfoRecord info;
        // Types 3 to 6 test mask bits 1 to 4, so type 3 needs bit value 2 and uses kInfoIcons[0];
        // an empty name adds no icon.
        if ((mask & (1 << (type - 2))) && sql->GetTrackInfo(track->track.ID, type, info) && !info.name.empty())
            m_icons.push_back({kInfoIcons[type - 3], "<b>" +
                                                         TextFormat::HtmlEscaped(api.GetStringForInfoItemType(type)) +
                                                         "</b><br>" + TextFormat::HtmlEscaped(info.name)});
    }
}
