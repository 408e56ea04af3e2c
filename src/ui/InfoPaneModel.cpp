/*
 * Builds the information pane's content from a track record and a mode, with every piece of data
 * taken from the Sources callbacks, each of which is checked before it is called. SetItem only
 * stores the item, and Refresh must run before the getters mean anything. Refresh clears the
 * previous result, then for each mode gathers pictures and the first shown stored text, noting
 * absent pieces in m_missing for RequestMissing to ask for later. For lyrics it also reads the
 * stored line times and maps each timed line to a body line, so CurrentBodyLine can turn the play
 * position into the line to highlight.
 */
#include "ui/InfoPaneModel.h"

#include <algorithm>

#include "core/Qlog.h"

namespace {
// "[Unknown]" and "[Various]" have no pictures.
bool HasPictures(const std::string& name) { return !name.empty() && name[0] != '['; }

// Stored kind of the lyrics' times.
constexpr int kSyncedLyrics = 9;

// Strips spaces, tabs and carriage returns from both ends; a string made only of those gives an
// empty string.
std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

// Only stores the item and mode; title, body and pictures stay as they were until Refresh runs.
void InfoPaneModel::SetItem(FullTrackRecordSP track, int mode) {
    m_track = std::move(track);
    m_mode = mode;
}

void InfoPaneModel::RequestMissing() const {
    // The flags are not cleared here, so each call asks again for everything the last Refresh
    // found missing.
    if (!m_track || !m_sources.request) return;
    // Provider request kinds: 1 artist information, 2 artist picture, 3 album information,
    // 4 album picture.
    if (m_missing.artistPictures) m_sources.request(2, *m_track);
    if (m_missing.artistText) m_sources.request(1, *m_track);
    if (m_missing.albumPictures) m_sources.request(4, *m_track);
    if (m_missing.albumReview) m_sources.request(3, *m_track);
}

// Values out of range are pulled to the nearest bound: 0 gives 1 and 90 gives 60.
int InfoPaneModel::ActivationDelay(int option) { return std::clamp(option, 1, 60); }

bool InfoPaneModel::LookUpText(int kind) {
    // A kind that is switched off, or with no kindShown callback, gives false and sets no missing
    // flag.
    if (!m_sources.kindShown || !m_sources.kindShown(kind)) return false;
    std::string text;
    if (!m_sources.text || !m_sources.text(*m_track, kind, text) || text.empty()) {
        m_missing.artistText = true;
        return false;
    }
    const std::string word = m_sources.kindName ? m_sources.kindName(kind) : std::string();
    const std::string& artist = m_track->artist.name;
    // Kind 1 titles the artist alone, kind 2 adds the album, and every other kind adds the track
    // name; the word is empty when kindName is not set.
    if (kind == 1) m_title = artist + " (" + word + ")";
    else if (kind == 2) m_title = artist + " - " + m_track->album.name + " (" + word + ")";
    else m_title = artist + " - " + m_track->track.name + " (" + word + ")";
    m_body = std::move(text);
    return true;
}

std::vector<int> InfoPaneModel::BodyLines(const std::vector<SyncedLyrics::Line>& lines, const std::string& body) {
    // Lines end as the text box ends its paragraphs: at "\n", "\r\n" or a lone "\r".
    std::vector<std::string> bodyLines;
    std::string line;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n' || body[i] == '\r') {
            // A carriage return followed by a line feed counts as one break, so it does not add an
            // empty line.
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            bodyLines.push_back(Trimmed(line));
            line.clear();
        } else {
            line += body[i];
        }
    }
    // The text after the last break is a line too, so a body ending in a break gets a final empty
    // line, and an empty body gives one empty line.
    bodyLines.push_back(Trimmed(line));
    std::vector<int> out;
    int last = -1;
    for (const SyncedLyrics::Line& line : lines) {
        const std::string words = Trimmed(line.text);
        int found = -1;
        // An empty timed line never matches, even when the body holds empty lines.
        if (!words.empty()) {
            const int n = static_cast<int>(bodyLines.size());
            for (int step = 1; step <= n && found < 0; ++step) {
                // Tries the lines after the last match, wrapping to the top, and ends on the last
                // match itself: with 4 body lines and last at 2, it tries 3, 0, 1, then 2.
                const int at = (last + step) % n;
                if (bodyLines[size_t(at)] == words) found = at;
            }
        }
        out.push_back(found);
        // An unmatched line leaves last as it is, so the next search still starts after the
        // previous match.
        if (found >= 0) last = found;
    }
    return out;
}

void InfoPaneModel::LookUpTimes() {
    std::string times;
    // Without stored times, m_synced stays empty and HasSyncedLyrics is false.
    if (!m_sources.text || !m_sources.text(*m_track, kSyncedLyrics, times)) return;
    m_synced = SyncedLyrics::Parse(times);
    // Needs m_body already filled by the lyrics lookup, since the mapping searches it; the result
    // has one entry per timed line.
    m_syncedBodyLine = BodyLines(m_synced, m_body);
    // When no timed line appears in the body, the times are dropped, so CurrentBodyLine gives -1.
    if (std::none_of(m_syncedBodyLine.begin(), m_syncedBodyLine.end(), [](int line) { return line >= 0; })) {
        m_synced.clear();
        m_syncedBodyLine.clear();
    }
}

int InfoPaneModel::CurrentBodyLine() const {
    // Gives -1 without times, without a track or without a position callback; a negative position
    // means the player does not have the track open.
    if (m_synced.empty() || !m_track || !m_sources.playPosition) return -1;
    const long long ms = m_sources.playPosition(*m_track);
    if (ms < 0) return -1;
    const int at = SyncedLyrics::LineAt(m_synced, ms);
    // The mapped body line can itself be -1 when that timed line is not in the body.
    return at < 0 ? -1 : m_syncedBodyLine[size_t(at)];
}

void InfoPaneModel::ArtistPictures() {
    const std::string& artist = m_track->artist.name;
    // Names that are empty or start with '[' get no pictures and no missing flag, so nothing is
    // requested for them.
    if (!HasPictures(artist)) return;
    TRACE("@3 CInfoCtrl::AssignArtistImages '%s'\r\n", artist.c_str());
    size_t added = 0;
    if (m_sources.artistPictures)
        for (const std::string& path : m_sources.artistPictures(*m_track)) {
            TRACE("@3 CInfoCtrl::AssignArtistImages Adding '%s'\r\n", path.c_str());
            m_pictures.push_back({path, artist});
            ++added;
        }
    // Marked missing whenever nothing was added, including when no picture callback is set.
    if (added == 0) m_missing.artistPictures = true;
}

void InfoPaneModel::AlbumPictures() {
    const std::string& artist = m_track->artist.name;
    const std::string& album = m_track->album.name;
    if (!HasPictures(album)) return;
    TRACE("@3 CInfoCtrl::AssignAlbumImages '%s'-'%s'\r\n", artist.c_str(), album.c_str());
    size_t added = 0;
    if (m_sources.albumPictures)
        for (const std::string& path : m_sources.albumPictures(*m_track)) {
            TRACE("@3 CInfoCtrl::AssignAlbumImages Adding '%s'\r\n", path.c_str());
            // The caption joins artist and album, for example "Artist - Album".
            m_pictures.push_back({path, artist + " - " + album});
            ++added;
        }
    if (added == 0) m_missing.albumPictures = true;
}

void InfoPaneModel::Refresh() {
    TRACEST("CInfoCtrl::ActualRefresh");
    m_title.clear();
    m_body.clear();
    m_pictures.clear();
    m_synced.clear();
    m_syncedBodyLine.clear();
    // Every flag starts false, so a flag only reflects this refresh.
    m_missing = Missing();
    if (!m_track) return;
    switch (m_mode) {
        case Artist:
            ArtistPictures();
            LookUpText(1);
            break;
        case Album:
            AlbumPictures();
            // Artist pictures fill in only when the album gave none; the album's missing flag
            // stays set either way.
            if (m_pictures.empty()) ArtistPictures();
            if (!LookUpText(2)) {
                // LookUpText also returns false for a hidden kind, so the review counts as missing
                // only when kind 2 is shown; the biography is then shown instead.
                m_missing.albumReview = m_sources.kindShown && m_sources.kindShown(2);
                LookUpText(1);
            }
            break;
        case Genre: m_title = m_track->genre.name; break;
        // The year is written as a plain number, so a year of 0 shows as "0".
        case Year: m_title = std::to_string(m_track->track.year); break;
        case Track:
            AlbumPictures();
            if (m_pictures.empty()) ArtistPictures();
            // Tries the track texts 4, 3 and 5, then the album review, then the biography; the
            // first one found fills the title and body.
            for (int kind : {4, 3, 5, 2, 1})
                if (LookUpText(kind)) {
                    // Times are read only when the body came from kind 4, the text whose lines the
                    // stored kind 9 times.
                    if (kind == 4) LookUpTimes();
                    break;
                }
            break;
        default: break;
    }
}
