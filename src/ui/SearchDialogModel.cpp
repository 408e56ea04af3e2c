/*
 * Turns the search dialog's tab and fields into a library query, runs it through SQLManager, and
 * formats the results. Run picks between the full-text info search and BuildQuery's track query.
 * BuildQuery fills a TracksFilter and a mode: 1 runs no query, 2 runs a filtered track collection,
 * 3 runs a simple text search. Every text is first passed through CutText. Labels come from an
 * optional TextSource, with English fallbacks.
 */
#include "ui/SearchDialogModel.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"

namespace {

// Falls back when there is no source or the source returns an empty string for that id.
std::string Text(const SearchDialogModel::TextSource& texts, int id, const char* fallback) {
    std::string s = texts ? texts(id) : std::string();
    return s.empty() ? fallback : s;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Case folding is byte-wise, so only ASCII letters match regardless of case. An empty word never
// matches.
size_t FindNoCase(const std::string& text, const std::string& word) {
    if (word.empty()) return std::string::npos;
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

}  // namespace

SearchDialogModel::ListQuery SearchDialogModel::BuildQuery(const Request& r) {
    ListQuery q;
    switch (r.tab) {
    case TabQuick: {
        if (r.media == MediaAudio) q.filter.type.Set(100, 3);       // below 100: audio
        else if (r.media == MediaVideo) q.filter.type.Set(99, 2);   // 99 or above: video and links
        const std::string text = CutText(r.quickText);
        if (text.empty()) {
            q.mode = 1;
        } else {
            q.mode = 3;
            q.searchText = text;
        }
        break;
    }
    case TabAdvanced: {
        const std::pair<FilterCondition<std::string>*, const std::string*> fields[] = {
            {&q.filter.artistName, &r.artist},
            {&q.filter.albumName, &r.album},
            {&q.filter.name, &r.title},
            {&q.filter.location, &r.location},
        };
        bool any = false;
        for (const auto& [cond, text] : fields) {
            const std::string t = CutText(*text);
            if (t.empty()) continue;
            cond->Set(t, 2);
            any = true;
        }
        // With every field empty after cutting, mode 1 runs no query instead of listing every
        // track.
        q.mode = any ? 2 : 1;
        break;
    }
    case TabLatest:
        q.mode = 2;
        q.filter.dateAdded.Set(r.since, 1);
        break;
    case TabRating: {
        q.mode = 2;
        int kind = 0, value = 0;
        RatingCondition(r.ratingPosition, kind, value);
        q.filter.rating.Set(value, kind);
        break;
    }
    default: break;
    }
    return q;
}

// Filter kinds: 0 accepts any type, 2 means at or above val, 3 means below val, and any other kind
// means equal.
bool SearchDialogModel::MatchesMedia(const TracksFilter& filter, int type) {
    switch (filter.type.kind) {
    case 0: return true;
    case 2: return type >= filter.type.val;
    case 3: return type < filter.type.val;
    default: return type == filter.type.val;
    }
}

void SearchDialogModel::RatingCondition(int position, int& kind, int& value) {
    // Examples: position 3 gives kind 2 with value 150; position 0 gives kind 2 with value 1;
    // position -2 gives kind 3 with value (6-2)*50 = 200.
    position = std::clamp(position, kRatingMin, kRatingMax);
    if (position > 0) {
        kind = 2;  // at least that many stars
        value = position * 50;
    } else if (position == 0) {
        kind = 2;  // every rated track
        value = 1;
    } else {
        kind = 3;  // below 5 stars (-1) .. below 1 star (-5)
        value = (6 + position) * 50;
    }
}

std::string SearchDialogModel::RatingDescription(int position, const TextSource& texts) {
    position = std::clamp(position, kRatingMin, kRatingMax);
    if (position == 0) return ">= 0.5";
    // The star count with its name ("Poor" .. "Outstanding", texts 197-201).
    const int stars = position > 0 ? position : 6 + position;
    std::string s = (position > 0 ? ">= " : "< ") + std::to_string(stars);
    static const char* const names[] = {"Poor", "Neutral", "Good", "Very Good", "Outstanding"};
    return s + " (" + Text(texts, 196 + stars, names[stars - 1]) + ")";
}

int SearchDialogModel::InfoKind(int choice) {
    switch (choice) {
    case InfoComments: return 3;
    case InfoPersonal: return 5;
    default: return 4;
    }
}

DbDateTime SearchDialogModel::DefaultSince(const DbDateTime& now) {
    std::tm t{};
    t.tm_year = now.year - 1900;
    t.tm_mon = now.month - 1;
    // The day may drop to zero or below; mktime normalises it into the earlier month, and tm_isdst
    // -1 lets mktime work out daylight saving.
    t.tm_mday = now.day - kLatestDays;
    t.tm_hour = 12;  // away from midnight, so a daylight-saving change cannot move the day
    t.tm_isdst = -1;
    DbDateTime d = DbDateTime::FromTimeT(std::mktime(&t));
    // Only the date is kept, with the time of day cleared.
    d.hour = d.minute = d.second = d.milliseconds = 0;
    return d;
}

std::string SearchDialogModel::CutText(const std::string& text) { return SQLManager::CutText(text, kMaxText); }

SearchDialogModel::Outcome SearchDialogModel::Run(SQLManager* sql, const Request& r) {
    Outcome out;
    // Full-text search reads the info kind rather than the track filter. An empty text returns
    // with ran false and runs no search.
    if (r.tab == TabFullText) {
        out.fullText = true;
        out.infoKind = InfoKind(r.infoChoice);
        const std::string text = CutText(r.fullText);
        if (text.empty()) {
            out.ran = false;
            return out;
        }
        if (!sql || !sql->InfoSearch(out.records, text, out.infoKind)) out.records.clear();
        return out;
    }
    out.query = BuildQuery(r);
    // Without SQLManager, the built query is returned with no records. Mode 1 also leaves the
    // records empty.
    if (!sql) return out;
    bool ok = true;
    if (out.query.mode == 2) {
        ok = sql->GetFullTrackRecordCollection(out.records, out.query.filter, 0);
    } else if (out.query.mode == 3) {
        ok = sql->SimpleSearch(out.records, out.query.searchText);
        // The quick search itself takes no filter: the media choice narrows its results.
        std::erase_if(out.records,
                      [&](const FullTrackRecordSP& t) { return !MatchesMedia(out.query.filter, t->track.type); });
    }
    // A failed query yields no records, never partial ones.
    if (!ok) out.records.clear();
    return out;
}

std::string SearchDialogModel::CountText(int count, const TextSource& texts) {
    return std::to_string(count) + " " + Text(texts, 219, "Tracks");
}

std::string SearchDialogModel::TimeText(long long milliseconds, const TextSource& texts) {
    return Text(texts, 505, "Process Time") + ": " + std::to_string(milliseconds) + " ms";
}

// Example: with context 10 and the word at byte 30, the excerpt spans 20 to 30+length+10. When the
// word is missing, the first 2*context bytes are used. Both ends are widened past continuation
// bytes so no UTF-8 character is split. Ellipses mark cut ends, and line breaks and tabs become
// spaces.
std::string SearchDialogModel::Excerpt(const std::string& text, const std::string& word, int context) {
    const size_t at = FindNoCase(text, word);
    size_t begin = 0, end = 0;
    if (at == std::string::npos) {
        end = std::min(text.size(), static_cast<size_t>(2 * context));
    } else {
        begin = at > static_cast<size_t>(context) ? at - context : 0;
        end = std::min(text.size(), at + word.size() + context);
    }
    while (begin > 0 && IsContinuation(static_cast<unsigned char>(text[begin]))) --begin;
    while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
    std::string s = text.substr(begin, end - begin);
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (begin > 0) s = "..." + s;
    if (end < text.size()) s += "...";
    return s;
}

bool SearchDialogModel::RunCommand(PrgAPI& api, int command, const FullTrackRecordSP& track) {
    // A null track or missing ActionManager returns false. Unknown commands also return false.
    if (!track) return false;
    ActionManager* am = api.GetActionManager();
    if (!am) return false;
    switch (command) {
    case CMD_Play: return am->Play(api.GetMediaPlayer(), {track});
    case CMD_Enqueue: return am->Enqueue(api.GetMediaPlayer(), {track});
    case CMD_OpenFolder: return am->ExploreTrack(track->track.location, track->collection.type);
    default: return false;
    }
}
