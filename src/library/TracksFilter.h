#pragma once
// The condition record of every track query: a value plus a kind per field; kind 0
// means no condition, so a new filter selects everything.
//
// Kinds by family:
//   number      1 "=", 2 ">=", 3 "<", 4 "<>"
//   text        1 equal, 2 contains (Like '%text%'; '%' and '_' keep their meaning)
//   date        1 later than ">", any other non-zero kind earlier than "<" (midnight)
//   groupCount  HAVING count(*): 1 "=", 2 ">", 3 "<=", other non-zero "="
//   group size  (artistGroupCount ... monthGroupCount): 2 ">", other non-zero "<="
#include <cstdint>
#include <string>

#include "library/DbDateTime.h"

template <class T>
struct FilterCondition {
    T val{};
    int kind = 0;

    void Set(const T& value, int k) {
        val = value;
        kind = k;
    }
    void Clear() {
        val = T{};
        kind = 0;
    }
};

class TracksFilter {
public:
    FilterCondition<int> trackID;            // Tracks.ID
    FilterCondition<std::string> name;       // Tracks.Name
    FilterCondition<int> type;               // Tracks.type
    FilterCondition<DbDateTime> dateAdded;   // Tracks.DateAdded
    FilterCondition<int> monthAdded;         // month index of the date added
    FilterCondition<int> albID;              // Tracks.albID
    FilterCondition<int> artID;              // Tracks.artID
    FilterCondition<int> collectionID;       // Tracks.CollectionID
    FilterCondition<int> genreID;            // Tracks.GenreID
    FilterCondition<std::string> location;   // Tracks.Path
    FilterCondition<int> bitrate;            // Tracks.bitrate
    FilterCondition<int> duration;           // Tracks.duration
    FilterCondition<int> size;               // Tracks.Size
    FilterCondition<int> trackNo;            // Tracks.TrackNo
    FilterCondition<int> year;               // Tracks.year
    FilterCondition<int> rating;             // Tracks.Rating
    FilterCondition<int> groupCount;         // HAVING of the grouping queries
    FilterCondition<int> artistGroupCount;   // tracks per artist
    FilterCondition<int> albumGroupCount;    // tracks per album
    FilterCondition<int> genreGroupCount;    // tracks per genre
    FilterCondition<int> collectionGroupCount;
    FilterCondition<int> yearGroupCount;
    FilterCondition<int> monthGroupCount;
    FilterCondition<std::string> albumName;  // Albums.Name
    FilterCondition<std::string> artistName; // Artists.Name
    FilterCondition<std::string> genreName;  // Genres.Name
    // Two more pairs that no query reads; they travel with the record (the music quiz
    // marks its filters with pair28).
    FilterCondition<int32_t> pair27;
    FilterCondition<int32_t> pair28;
};
