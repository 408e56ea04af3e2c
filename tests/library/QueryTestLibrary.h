/*
 * Gives each test a fresh OpenStore on music.mdb inside its own TempDir, with the query indexes
 * ensured in SetUp before any test body runs, so every helper below may only be used after SetUp.
 * OpenStore exposes the store's connection so tests can run raw SQL through Exec and read one
 * integer through Int. AddTrack turns a TrackSpec into a TagInfo, marks those fields valid and
 * returns the new track ID. SetDateAdded then overwrites that row's DateAdded text directly.
 */
#pragma once
// A small library in a temporary folder for the query, history, information and XML
// tests: a store with its connection reachable, and helpers that add rows quickly.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "support/TestSupport.h"

namespace querytest {

class OpenStore : public SQLManager {
public:
    using SQLManager::DB;
    int Exec(const std::string& sql, const DbParams& params = {}) { return DB()->Execute(sql, params); }
    // Returns the first column of the first row, or -999 when the query fails to open or yields no
    // rows, so an empty result is not mistaken for a count of zero.
    int Int(const std::string& sql, const DbParams& params = {}) {
        ADORecordset rs(DB());
        if (!rs.Open(sql, params) || rs.IsEOF()) return -999;
        return rs.GetInt(0);
    }
};

// Time parts default to zero, so At(2020, 1, 1) is midnight on that day.
inline DbDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DbDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

struct TrackSpec {
    std::string artist;
    std::string album;
    std::string title;
    std::string genre;
    int year = 0;
    int rating = 0;
    int duration = 0;
};

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("music.mdb");
        store = std::make_unique<OpenStore>();
        ASSERT_TRUE(store->Init(path));
        ASSERT_TRUE(store->EnsureQueryIndexes());
    }

    int AddCollection(const std::string& name, const std::string& root, int serial = 1) {
        CollectionRecord c;
        c.name = name;
        c.location = root;
        c.serial = serial;
        c.type = 1;
        EXPECT_TRUE(store->AddCollectionRecord(c));
        return c.ID;
    }

    int AddTrack(int collectionID, const std::string& file, const TrackSpec& t) {
        TagInfo tag;
        tag.Artist = t.artist;
        tag.Album = t.album;
        tag.Title = t.title;
        tag.Genre = t.genre;
        tag.Year = t.year;
        tag.Rating = t.rating;
        tag.Duration = t.duration;
        // Bitrate, size and track number are the same for every added track, so tracks differ only
        // in their TrackSpec fields and their file.
        tag.Bitrate = 192;
        tag.Size = 4000;
        tag.TrackNo = 1;
        tag.ValidFields = TIF_Artist | TIF_Album | TIF_Title | TIF_Genre | TIF_Year | TIF_Rating | TIF_Duration |
                          TIF_Bitrate | TIF_Size | TIF_TrackNo;
        int id = store->AddNewTrackFromTagInfo(collectionID, file, tag);
        // The test treats an ID of 0 as a failed insert and prints the file to show which one.
        EXPECT_NE(id, 0) << file;
        return id;
    }

    void SetDateAdded(int trackID, const std::string& stored) {
        // Exactly one row must change; the text is stored as given, e.g. "2008-01-01 00:00:00".
        EXPECT_EQ(store->Exec("UPDATE Tracks SET DateAdded=? WHERE ID=?", {stored, trackID}), 1);
    }

    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<OpenStore> store;
};

}  // namespace querytest
