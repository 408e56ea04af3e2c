// Audio CDs: the table of contents of generated disc images, the CD database's answers,
// and the import of a disc as a collection, against a CD database of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include "collections/AudioCDInfo.h"
#include "collections/CollectionTestSupport.h"
#include "collections/FreeDB.h"
#include "info/InternetSession.h"
#include "library/TracksFilter.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "support/LocalHttpServer.h"

using colltest::Library;
using colltest::LogCapture;

namespace {

// A CUE sheet and its BIN file: tracks of the given lengths in seconds, each "AUDIO" or
// "MODE1/2352". The sectors hold silence.
std::string MakeImage(const std::string& folder, const std::vector<std::pair<int, const char*>>& tracks) {
    // Each track's start is the running sum of the lengths before it, written as an INDEX 01 time.
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    int seconds = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        char line[128];
        // Tracks are numbered from 01; the time is minutes and seconds with a zero frame field.
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %02d:%02d:00\n", i + 1, tracks[i].second,
                      seconds / 60, seconds % 60);
        cue += line;
        seconds += tracks[i].first;
    }
    // The BIN holds 75 sectors of 2352 bytes for each second, the raw audio CD layout.
    testsupport::WriteFile(folder + "/disc.bin", std::string(static_cast<size_t>(seconds) * 75 * 2352, '\0'));
    testsupport::WriteFile(folder + "/disc.cue", cue);
    return folder + "/disc.cue";
}

}  // namespace

// 0x0c012a02 traced: start seconds 2 and 145 give digit sums 2 + 10 = 12 = 0x0c; 298 s = 0x12a;
// then two tracks = 0x02.
TEST(AudioCDInfo, DiscIdFromTheTableOfContents) {
    int seconds = 0;
    // Track starts at 2 s and 145 s (digit sums 2 + 10), the end at 300 s.
    EXPECT_EQ(AudioCDInfo::ComputeDiscID({150, 10875}, 22500, &seconds), 0x0c012a02u);
    // 298 s is the lead-out at 22500 / 75 = 300 s minus the first track's start at 150 / 75 = 2 s.
    EXPECT_EQ(seconds, 298);
    AudioCDInfo disc;
    // Starts that do not rise, or no tracks at all, leave the table refused.
    EXPECT_FALSE(disc.SetTableOfContents({150, 100}, 22500)) << "out of order";
    EXPECT_FALSE(disc.SetTableOfContents({}, 22500));
    ASSERT_TRUE(disc.SetTableOfContents({150, 10875}, 22500));
    // The last track runs up to the lead-out: 22500 - 10875 = 11625 frames.
    EXPECT_EQ(disc.tracks[1].length, 22500 - 10875);
    // The query names the disc ID, the track count, each start frame and the playing seconds,
    // joined with '+'.
    EXPECT_EQ(FreeDB::QueryCommand(disc), "cddb+query+0c012a02+2+150+10875+298");
}

TEST(AudioCDInfo, ReadsTheTableOfContentsOfADiscImage) {
    testsupport::TempDir dir;
    const std::string cue = MakeImage(dir.path(), {{10, "AUDIO"}, {20, "AUDIO"}, {5, "AUDIO"}});
    // Only the CUE sheet counts as a disc source, not its BIN file.
    EXPECT_TRUE(AudioCDInfo::IsDiscSource(cue));
    EXPECT_FALSE(AudioCDInfo::IsDiscSource(dir.file("disc.bin")));
    AudioCDInfo disc;
    ASSERT_TRUE(AudioCDInfo::ReadDisc(cue, disc));
    ASSERT_EQ(disc.tracks.size(), 3u);
    // The first track starts at frame 150, the two-second offset before a disc's first audio.
    EXPECT_EQ(disc.tracks[0].start, 150);
    EXPECT_EQ(disc.tracks[1].start, 150 + 10 * 75);
    EXPECT_EQ(disc.tracks[1].length, 20 * 75);
    EXPECT_EQ(disc.totalSeconds, 35);
    // Frames 900 = 150 + 10 × 75 and 2400 = 900 + 20 × 75; the lead-out is 150 + 35 × 75 = 2775.
    EXPECT_EQ(disc.discID, AudioCDInfo::ComputeDiscID({150, 900, 2400}, 150 + 35 * 75));

    testsupport::TempDir data;
    LogCapture log;
    AudioCDInfo none;
    // An image whose only track is data gives no disc, and the reason is logged.
    EXPECT_FALSE(AudioCDInfo::ReadDisc(MakeImage(data.path(), {{10, "MODE1/2352"}}), none));
    EXPECT_TRUE(log.Contains("The CD does not contain any audio tracks!"));
    EXPECT_FALSE(AudioCDInfo::ReadDisc(dir.file("missing.cue"), none));
    EXPECT_TRUE(log.Contains("Failed to open cdaudio."));
}

TEST(FreeDB, ParsesQueryAndReadAnswers) {
    std::vector<FreeDB::Match> matches;
    // A 211 answer lists one match per line until the lone "." line; the text after the ID is kept
    // whole, slash included.
    ASSERT_TRUE(FreeDB::ParseQueryAnswer("211 close matches found\r\nrock 0c012a02 A / B\r\n"
                                         "jazz 0c012a03 C / D\r\nmisc 0c012a04 E\r\n.\r\n",
                                         matches));
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[1].category, "jazz");
    EXPECT_EQ(matches[1].discID, "0c012a03");
    EXPECT_EQ(matches[1].title, "C / D");
    matches.clear();
    ASSERT_TRUE(FreeDB::ParseQueryAnswer("200 rock 0c012a02 Artist / Album Title\r\n", matches));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].title, "Artist / Album Title");
    LogCapture log;
    // 202 means no match: the call returns false and logs the server's line.
    EXPECT_FALSE(FreeDB::ParseQueryAnswer("202 No match found\r\n", matches));
    EXPECT_TRUE(log.Contains("FreeDB::Query Error: '202 No match found"));

    AudioCDInfo disc;
    disc.SetTableOfContents({150, 900}, 3000);
    // Read answer: the "#" line is skipped even though it contains DTITLE=, a repeated TTITLE1
    // replaces the first, and TTITLE2, TTITLEx and anything after "." leave tracks[0] and
    // tracks[1] as asserted.
    ASSERT_TRUE(FreeDB::ParseReadAnswer("210 rock 0c012a02\r\n# comment DTITLE=no\r\nDTITLE=X / Y\r\nDYEAR=1999\r\n"
                                        "DGENRE=Rock\r\nTTITLE0=One\r\nTTITLE1=Two\r\nTTITLE1=Two again\r\n"
                                        "TTITLE2=Beyond\r\nTTITLEx=Bad\r\n.\r\nTTITLE0=After the end\r\n",
                                        disc));
    EXPECT_EQ(disc.title, "X / Y");
    EXPECT_EQ(disc.year, 1999);
    EXPECT_EQ(disc.genre, "Rock");
    EXPECT_EQ(disc.tracks[0].title, "One");
    EXPECT_EQ(disc.tracks[1].title, "Two again");
    EXPECT_FALSE(FreeDB::ParseReadAnswer("401 not found\r\n", disc));
}

TEST(CollectionManager, AnAudioCDBecomesTracksNamedByTheCDDatabase) {
    testsupport::LocalHttpServer cddb([](const testsupport::HttpRequest& r) {
        testsupport::HttpResponse reply;
        const std::string cmd = r.Query("cmd");
        if (cmd.rfind("cddb+query+", 0) == 0)
            reply.body = "200 rock " + cmd.substr(11, 8) + " Band / Record\r\n";
        else if (cmd.rfind("cddb+read+rock+", 0) == 0)
            reply.body = "210 rock\r\nDTITLE=Band / Record\r\nDGENRE=Rock\r\nDYEAR=2001\r\nTTITLE0=Opening\r\n"
                         "TTITLE1=Guest / Duet\r\nTTITLE2=Closing\r\n.\r\n";
        else
            reply.body = "500 Unrecognized command\r\n";
        return reply;
    });
    Library lib;
    // The fourth track is data, so three music tracks are expected.
    const std::string cue = MakeImage(lib.music, {{10, "AUDIO"}, {20, "AUDIO"}, {7, "AUDIO"}, {4, "MODE1/2352"}});
    InternetSession session;
    CollectionManager::Config config = lib.MakeConfig();
    config.internet = [&session] { return &session; };
    config.cddbServer = cddb.Url("/~cddb/cddb.cgi");
    CollectionManager manager(&lib.sql, &lib.bus, config);
    EXPECT_EQ(manager.GetPathNameCollectionType(cue), CollectionManager::CT_AudioCD);
    ASSERT_TRUE(manager.AddCollection(cue, cue));
    ASSERT_TRUE(Library::WaitIdle(manager));

    CollectionRecordCollection collections;
    TracksFilter none;
    lib.sql.GetCollectionGroups(collections, none, false);
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0]->name, "Band / Record");
    EXPECT_EQ(collections[0]->type, CollectionManager::CT_AudioCD);
    FullTrackRecordCollection tracks;
    ASSERT_TRUE(lib.sql.GetFullTrackRecordCollection(tracks, none));
    ASSERT_EQ(tracks.size(), 3u) << "the data track is not music";
    std::map<std::string, FullTrackRecordSP> byPath;
    for (auto& t : tracks) byPath[t->track.location] = t;
    ASSERT_TRUE(byPath.count("cda://2"));
    EXPECT_EQ(byPath["cda://1"]->track.name, "Opening");
    EXPECT_EQ(byPath["cda://1"]->artist.name, "Band");
    EXPECT_EQ(byPath["cda://1"]->album.name, "Record");
    EXPECT_EQ(byPath["cda://2"]->artist.name, "Guest");
    // "Guest / Duet" is cut at the slash into artist "Guest" and title " Duet", leading space
    // kept.
    EXPECT_EQ(byPath["cda://2"]->track.name, " Duet") << "split at the slash, taken as it stands";
    EXPECT_EQ(byPath["cda://3"]->artist.name, "Band") << "one track's artist does not leak to the next";
    EXPECT_EQ(byPath["cda://2"]->track.duration, 20);
    EXPECT_EQ(byPath["cda://2"]->track.bitrate, 1378);
    // Size is the duration times the bitrate over eight: 20 × 1378 / 8 = 3445.
    EXPECT_EQ(byPath["cda://2"]->track.size, 20 * 1378 / 8);
    EXPECT_EQ(byPath["cda://3"]->track.trackNo, 3);
    EXPECT_EQ(byPath["cda://1"]->genre.name, "Rock");
    // Two requests, the query and then the read; the first one's hello field carries the text
    // asserted here.
    ASSERT_EQ(cddb.RequestCount(), 2u);
    EXPECT_NE(cddb.Requests()[0].Query("hello").find("+Unknown+Harmoria+0"), std::string::npos);
}

TEST(CollectionManager, AnAudioCDWithoutTheCDDatabaseStillGivesItsTracks) {
    Library lib;
    const std::string cue = MakeImage(lib.music, {{10, "AUDIO"}, {20, "AUDIO"}});
    CollectionManager::Config config = lib.MakeConfig();
    // A port with nothing listening makes the look-up fail at once, yet the disc's two tracks are
    // still stored.
    config.cddbServer = "http://127.0.0.1:" + std::to_string(testsupport::LocalHttpServer::UnusedPort()) + "/cddb.cgi";
    InternetSession session;
    config.internet = [&session] { return &session; };
    CollectionManager manager(&lib.sql, &lib.bus, config);
    ASSERT_TRUE(manager.AddCollection(cue, cue));
    ASSERT_TRUE(Library::WaitIdle(manager));
    FullTrackRecordCollection tracks;
    TracksFilter none;
    ASSERT_TRUE(lib.sql.GetFullTrackRecordCollection(tracks, none));
    EXPECT_EQ(tracks.size(), 2u);
}

// The look-up runs on the manager's queue: adding the disc returns while the CD database
// has not answered yet, and the names arrive through Poll once it has.
TEST(CollectionManager, AnAudioCDLookupDoesNotHoldUpTheCaller) {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false, asked = false;
    // Each request signals that it arrived, then waits until the test releases it; the second
    // request finds released already set and answers at once.
    testsupport::LocalHttpServer cddb([&](const testsupport::HttpRequest& r) {
        {
            std::unique_lock<std::mutex> hold(lock);
            asked = true;
            changed.notify_all();
            // Answers only once the test lets it (bounded, so a fault can't hang the run).
            changed.wait_for(hold, std::chrono::seconds(30), [&] { return released; });
        }
        testsupport::HttpResponse reply;
        const std::string cmd = r.Query("cmd");
        if (cmd.rfind("cddb+query+", 0) == 0)
            reply.body = "200 rock " + cmd.substr(11, 8) + " Band / Record\r\n";
        else
            reply.body = "210 rock\r\nDTITLE=Band / Record\r\nTTITLE0=Opening\r\nTTITLE1=Closing\r\n.\r\n";
        return reply;
    });
    Library lib;
    const std::string cue = MakeImage(lib.music, {{10, "AUDIO"}, {20, "AUDIO"}});
    InternetSession session;
    session.SetTimeouts(5000, 5);  // a blocking caller would give up after 5 s, not wait forever
    CollectionManager::Config config = lib.MakeConfig();
    config.internet = [&session] { return &session; };
    config.cddbServer = cddb.Url("/~cddb/cddb.cgi");
    CollectionManager manager(&lib.sql, &lib.bus, config);
    ASSERT_TRUE(manager.AddCollection(cue, cue));

    // Back before the database answered: the collection is still being looked up.
    CollectionRecordCollection collections;
    TracksFilter none;
    lib.sql.GetCollectionGroups(collections, none, false);
    ASSERT_EQ(collections.size(), 1u);
    // AddCollection has already returned and the collection exists, yet it is still marked as
    // being updated.
    EXPECT_TRUE(manager.IsCollectionUpdating(collections[0]->ID));
    {
        std::unique_lock<std::mutex> hold(lock);
        // The server must have been asked, but not yet released, before the test lets it answer.
        EXPECT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return asked; }));
        EXPECT_FALSE(released);
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(Library::WaitIdle(manager));
    collections.clear();
    lib.sql.GetCollectionGroups(collections, none, false);
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0]->name, "Band / Record");
    FullTrackRecordCollection tracks;
    ASSERT_TRUE(lib.sql.GetFullTrackRecordCollection(tracks, none));
    ASSERT_EQ(tracks.size(), 2u);
    std::map<std::string, std::string> names;
    for (auto& t : tracks) names[t->track.location] = t->track.name;
    EXPECT_EQ(names["cda://1"], "Opening");
    EXPECT_EQ(names["cda://2"], "Closing");
    // After the release both the query and the read went through.
    EXPECT_EQ(cddb.RequestCount(), 2u);
}

// The disc is read on the queue too: one without music becomes a media collection there.
TEST(CollectionManager, ADiscWithoutMusicBecomesAMediaCollection) {
    Library lib;
    const std::string cue = MakeImage(lib.music, {{10, "MODE1/2352"}});
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    ASSERT_TRUE(manager.AddCollection(cue, cue));
    ASSERT_TRUE(Library::WaitIdle(manager));
    CollectionRecordCollection collections;
    TracksFilter none;
    lib.sql.GetCollectionGroups(collections, none, false);
    ASSERT_EQ(collections.size(), 1u);
    // The disc holds no audio, so it is stored as a media collection with no tracks.
    EXPECT_EQ(collections[0]->type, CollectionManager::CT_Media);
    FullTrackRecordCollection tracks;
    lib.sql.GetFullTrackRecordCollection(tracks, none);
    EXPECT_TRUE(tracks.empty());
}
