#pragma once
// What the information pane shows for an artist, album, genre, year or track: a title, the
// best stored text and the pictures, and what is missing — to be asked for once the item
// has stayed on screen for the activation delay. No widget here: CInfoCtrl draws it.
#include <functional>
#include <string>
#include <vector>

#include "info/SyncedLyrics.h"
#include "library/DataRecords.h"

class InfoPaneModel {
public:
    enum Mode { None = 0, Artist = 2, Album = 3, Genre = 4, Year = 5, Track = 8 };

    // Where the pane's data comes from (the application's services; tests give their own).
    struct Sources {
        // Stored text of a kind (1 artist biography, 2 album review, 3-5 track texts, 9 the
        // times of the lyrics' lines).
        std::function<bool(const FullTrackRecord& track, int kind, std::string& text)> text;
        std::function<std::vector<std::string>(const FullTrackRecord& track)> artistPictures;
        std::function<std::vector<std::string>(const FullTrackRecord& track)> albumPictures;
        // The display switch of a kind 1..5 (options "InfoControl"); off = treated as absent.
        std::function<bool(int kind)> kindShown;
        // The word of a kind ("Artist Biography", "Lyrics"...).
        std::function<std::string(int kind)> kindName;
        // Asks the download manager for a piece of information (a provider request kind:
        // 1 artist information, 2 artist picture, 3 album information, 4 album picture).
        std::function<void(int requestKind, const FullTrackRecord& track)> request;
        // The option "Activation delay" in seconds (as stored; none: 3).
        std::function<int()> activationDelay;
        // Milliseconds into the track when the player has it open (playing or paused), else -1.
        std::function<long long(const FullTrackRecord& track)> playPosition;
    };
    struct Picture {
        std::string path;
        std::string caption;
    };
    // What the last refresh found missing.
    struct Missing {
        bool artistPictures = false, artistText = false, albumPictures = false, albumReview = false;
        bool Any() const { return artistPictures || artistText || albumPictures || albumReview; }
    };

    explicit InfoPaneModel(Sources sources) : m_sources(std::move(sources)) {}

    void SetItem(FullTrackRecordSP track, int mode);
    // Recomputes title, body, pictures and the missing flags.
    void Refresh();

    int GetMode() const { return m_mode; }
    const FullTrackRecordSP& GetItem() const { return m_track; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetBody() const { return m_body; }
    const std::vector<Picture>& GetPictures() const { return m_pictures; }
    const Missing& GetMissing() const { return m_missing; }
    // The item stayed on screen: one request for each missing piece the last refresh noted.
    void RequestMissing() const;
    // The lyrics shown have times for their lines (stored kind 9, read with the lyrics).
    bool HasSyncedLyrics() const { return !m_synced.empty(); }
    // The line of the body (0-based, lines split at "\n") sung now, when the shown track's
    // lyrics have times and the player has the track open; else -1.
    int CurrentBodyLine() const;
    // The body line (0-based) of each timed line, -1 for a line the body does not hold (an
    // empty one, or one the user removed when editing the lyrics). A line sung more than
    // once may stand once in the body: the match goes on from the last one and starts over
    // at the top when nothing follows.
    static std::vector<int> BodyLines(const std::vector<SyncedLyrics::Line>& lines, const std::string& body);
    // The activation delay in seconds, kept within 1..60.
    static int ActivationDelay(int option);
    int ActivationDelay() const { return ActivationDelay(m_sources.activationDelay ? m_sources.activationDelay() : 3); }

private:
    bool LookUpText(int kind);
    void LookUpTimes();
    void ArtistPictures();
    void AlbumPictures();

    Sources m_sources;
    FullTrackRecordSP m_track;
    int m_mode = None;
    std::string m_title, m_body;
    std::vector<SyncedLyrics::Line> m_synced;  // of the lyrics in the body
    std::vector<int> m_syncedBodyLine;
    std::vector<Picture> m_pictures;
    Missing m_missing;
};
