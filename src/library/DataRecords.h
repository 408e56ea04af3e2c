#pragma once
// The records that carry library data through the program, one database row each,
// and their collections: ordered lists of shared references, so the same record can
// sit in a play list, the track list and a dialog at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/DbDateTime.h"

struct TrackRecord {
    int ID = 0;
    std::string name;
    int type = 0;
    DbDateTime dateAdded;
    int albID = 0;
    int artID = 0;
    int collectionID = 0;
    int genreID = 0;
    std::string location;
    int bitrate = 0;
    int duration = 0;
    int size = 0;
    int trackNo = 0;
    int year = 0;
    int rating = 0;
};

struct AlbumRecord {
    int ID = 0;
    std::string name;
    int artID = 0;
    int rating = 0;
    int year = 0;
    int trackCount = -1;
};

struct ArtistRecord {
    int ID = 0;
    std::string name;
    int genreID = 0;
    int rating = 0;
    int trackCount = -1;
};

struct GenreRecord {
    int ID = 0;
    std::string name;
    int trackCount = -1;
};

struct CollectionRecord {
    int ID = 0;
    std::string name;
    std::string location;
    int serial = 0;
    int type = 0;
    DbDateTime dateAdded;
    DbDateTime dateUpdated;
    int trackCount = -1;
    int sumSize = 0;
    int sumDuration = 0;
};

struct YearRecord {
    int year = 0;
    int trackCount = -1;
};

struct MonthAddedRecord {
    int month = 0;  // month index: month + year * 12 - 1
    int trackCount = -1;
};

struct FullTrackRecord {
    TrackRecord track;
    AlbumRecord album;
    ArtistRecord artist;
    GenreRecord genre;
    CollectionRecord collection;
};

struct FullAlbumRecord {
    AlbumRecord album;
    ArtistRecord artist;
};

struct FullArtistRecord {
    ArtistRecord artist;
    GenreRecord genre;
};

struct HistLogRecord {
    int ID = 0;
    int actID = 1;  // 1 played, 2 started by the user
    DbDateTime dateAdded;
    int trackID = 0;  // HistTracks key
};

struct HistTrackRecord {
    int ID = 0;
    std::string name;
    int artID = 0;  // HistArtists key
};

struct HistArtistRecord {
    int ID = 0;
    std::string name;
};

struct FullHistLogRecord {
    HistLogRecord log;
    HistTrackRecord track;
    HistArtistRecord artist;
};

struct FullHistTrackRecord {
    HistTrackRecord track;
    HistArtistRecord artist;
    int hits = 0;
    DbDateTime firstTime;
    DbDateTime lastTime;
};

struct FullHistArtistRecord {
    HistArtistRecord artist;
    int hits = 0;
    DbDateTime firstTime;
    DbDateTime lastTime;
};

struct InfoRecord {
    int ID = 0;
    std::string name;
    DbDateTime dateAdded;
};

struct LocalPictureRecord {
    int parID = 0;
    std::string path;
    int type = 0;
    int infoType = 0;
};

struct InfoRequestRecord {
    int parID = 0;
    int infoType = 0;
    int64_t requestTimeStamp = 0;  // seconds since 1970 UTC
    int result = 0;
};

using TrackRecordSP = std::shared_ptr<TrackRecord>;
using AlbumRecordSP = std::shared_ptr<AlbumRecord>;
using ArtistRecordSP = std::shared_ptr<ArtistRecord>;
using GenreRecordSP = std::shared_ptr<GenreRecord>;
using CollectionRecordSP = std::shared_ptr<CollectionRecord>;
using YearRecordSP = std::shared_ptr<YearRecord>;
using MonthAddedRecordSP = std::shared_ptr<MonthAddedRecord>;
using FullTrackRecordSP = std::shared_ptr<FullTrackRecord>;
using FullAlbumRecordSP = std::shared_ptr<FullAlbumRecord>;
using FullArtistRecordSP = std::shared_ptr<FullArtistRecord>;
using FullHistLogRecordSP = std::shared_ptr<FullHistLogRecord>;
using FullHistTrackRecordSP = std::shared_ptr<FullHistTrackRecord>;
using FullHistArtistRecordSP = std::shared_ptr<FullHistArtistRecord>;

using TrackRecordCollection = std::vector<TrackRecordSP>;
using AlbumRecordCollection = std::vector<AlbumRecordSP>;
using ArtistRecordCollection = std::vector<ArtistRecordSP>;
using GenreRecordCollection = std::vector<GenreRecordSP>;
using CollectionRecordCollection = std::vector<CollectionRecordSP>;
using YearRecordCollection = std::vector<YearRecordSP>;
using MonthAddedRecordCollection = std::vector<MonthAddedRecordSP>;
using FullTrackRecordCollection = std::vector<FullTrackRecordSP>;
using FullAlbumRecordCollection = std::vector<FullAlbumRecordSP>;
using FullArtistRecordCollection = std::vector<FullArtistRecordSP>;
using FullHistLogRecordCollection = std::vector<FullHistLogRecordSP>;
using FullHistTrackRecordCollection = std::vector<FullHistTrackRecordSP>;
using FullHistArtistRecordCollection = std::vector<FullHistArtistRecordSP>;

// Media kind of a path: 1-40 audio by extension (25-40 appended to the first 24, see the
// table), 100-104 video, 200 web link, 0 none.
int GetMediaTypeFromPath(const std::string& path);
// Stars (0-5, halves and finer allowed; outside taken as the nearest end) to the stored
// 0-255 rating, one star = 50, and back (at most 5 stars). The one home of the conversion.
int RatingFromStars(double stars);
double StarsFromRating(int rating);
// month + year * 12 - 1 of a date (January 2008 is 24096).
int GetMonthIndex(const DbDateTime& date);
