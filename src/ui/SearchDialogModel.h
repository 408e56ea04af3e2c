#pragma once
// What the search window does, without any widget: the five kinds of search (quick,
// by field, latest additions, best/worst rated, full text in stored texts), each turned
// into a track query and run against the library, the texts of its status bar, the
// excerpt a full-text result shows, and the commands on a full-text result.
#include <functional>
#include <string>

#include "library/DataRecords.h"
#include "library/DbDateTime.h"
#include "library/TracksFilter.h"

class PrgAPI;
class SQLManager;

class SearchDialogModel {
public:
    using TextSource = std::function<std::string(int id)>;

    enum Tab { TabQuick = 0, TabAdvanced = 1, TabLatest = 2, TabRating = 3, TabFullText = 4, kTabCount = 5 };
    enum Media { MediaAll = 0, MediaAudio = 1, MediaVideo = 2 };
    enum InfoChoice { InfoLyrics = 0, InfoComments = 1, InfoPersonal = 2 };
    // Commands of the full-text results' menu (their texts' numbers).
    enum Command { CMD_Play = 147, CMD_Enqueue = 148, CMD_OpenFolder = 202 };

    // Longest text a search reads from an edit.
    static constexpr int kMaxText = 99;
    // The latest-additions date starts this many days before today.
    static constexpr int kLatestDays = 10;
    // The rating slider: -5 (the very worst) .. 5 (the very best).
    static constexpr int kRatingMin = -5;
    static constexpr int kRatingMax = 5;
    static constexpr int kRatingDefault = 4;

    // What the pages hold when a search runs.
    struct Request {
        int tab = TabQuick;
        std::string quickText;
        int media = MediaAll;
        std::string artist, album, title, location;
        DbDateTime since;
        int ratingPosition = kRatingDefault;
        std::string fullText;
        int infoChoice = InfoLyrics;
    };

    // What the results list is told for tabs 0-3 (mode 1 empty, 2 filter, 3 search text).
    struct ListQuery {
        int mode = 1;
        TracksFilter filter;
        std::string searchText;
    };

    struct Outcome {
        bool fullText = false;  // the full-text list shows the results
        // Full text with an empty text: nothing ran and that list stays as it was.
        bool ran = true;
        ListQuery query;
        int infoKind = 0;
        FullTrackRecordCollection records;
    };

    // ---- Building the searches ----
    static ListQuery BuildQuery(const Request& request);
    // Whether a track of that media kind passes the quick search's media choice (the
    // `type` condition the choice builds).
    static bool MatchesMedia(const TracksFilter& filter, int type);
    // The rating condition of a slider position: kind 2 (at least) or 3 (below) and the
    // value. Unrated tracks never match a rating condition.
    static void RatingCondition(int position, int& kind, int& value);
    // What a slider position finds, for the label beside the slider.
    static std::string RatingDescription(int position, const TextSource& texts);
    // Stored-information kind of a full-text choice: lyrics 4, comments 3, personal 5.
    static int InfoKind(int choice);
    // Today at midnight minus kLatestDays days.
    static DbDateTime DefaultSince(const DbDateTime& now);
    // At most kMaxText characters (never cutting a character in two).
    static std::string CutText(const std::string& text);

    // Runs the request against the library; a failed query gives no records.
    static Outcome Run(SQLManager* sql, const Request& request);

    // ---- Status bar ----
    // "%d %s" with the count and "Tracks".
    static std::string CountText(int count, const TextSource& texts);
    // "%s: %d ms" with "Process Time".
    static std::string TimeText(long long milliseconds, const TextSource& texts);

    // ---- Full-text results ----
    // The part of the stored text around the first match of `word` (ignoring ASCII case),
    // on one line, with "..." where it was cut; the text's start when there is no match.
    static std::string Excerpt(const std::string& text, const std::string& word, int context = 40);
    // Play, Enqueue or Open Containing Folder for the chosen result; false when there is
    // none or the command failed.
    static bool RunCommand(PrgAPI& api, int command, const FullTrackRecordSP& track);
};
