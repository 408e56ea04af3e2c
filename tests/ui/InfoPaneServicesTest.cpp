// The information pane of the program with the open web services as its sources: for a
// library track it gets and shows the album's cover, the artist's biography and the lyrics
// with the times of their lines, marked as the track plays. A server of our own on 127.0.0.1
// stands in for the services, answering in their shapes; the services' addresses are
// settings, and nothing here reaches another address.
#include "UiTestSupport.h"
#include "app/PrgAPI.h"
#include "core/AppSettings.h"
#include "core/AppMessages.h"
#include "core/IniAppSettings.h"
#include "core/Receiver.h"
#include "info/IDownloadedInfoCheck.h"
#include "info/InfoDownloadManager.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagInfo.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "ui/CInfoCtrl.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <functional>
#include <mutex>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

const std::string kArtistId = "0383dadf-2a4e-4d10-a46a-e9e041da8eb3";
const std::string kGroupId = "11111111-2222-3333-4444-555555555555";
const char* const kContact = "tester@example.org";
const char* const kPlainLyrics = "Green light on the hill\nWe run until it's still\nThen we stop";
// Lines start at 0.40 s, 1.60 s and 2.80 s, and the text ends with a bare timestamp at 3.80 s, all
// within the 4-second tone the track plays.
const char* const kSyncedLyrics =
    "[00:00.40] Green light on the hill\n[00:01.60] We run until it's still\n[00:02.80] Then we stop\n[00:03.80] ";

// Encodes a solid image in the given format; the cover (40x30) and the portrait (20x20) differ in
// size, so the test tells them apart by decoding what the pane shows.
std::string Picture(int width, int height, QColor color, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

HttpResponse Reply(std::string body, const char* type = "application/json", int status = 200) {
    HttpResponse r;
    r.status = status;
    // Only three statuses are used: 200, 307 for the cover redirect, and anything else, which is
    // answered as a 404.
    r.reason = status == 200 ? "OK" : status == 307 ? "Temporary Redirect" : "Not Found";
    r.headers = {std::string("Content-Type: ") + type};
    r.body = std::move(body);
    return r;
}

// The encyclopedia, its cover archive, the wiki and the lyrics database, for one artist.
class FakeServices {
public:
    // The server calls Answer for each request and keeps a record of them, which Requests returns
    // for failure messages and the final User-Agent check.
    FakeServices() : m_server([this](const HttpRequest& r) { return Answer(r); }) {}
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    std::vector<HttpRequest> Requests() const { return m_server.Requests(); }
    // Declared before m_server, so both images are built before the server exists and can call
    // Answer.
    const std::string cover = Picture(40, 30, QColor(255, 140, 0), "JPEG");
    const std::string portrait = Picture(20, 20, Qt::blue, "PNG");

private:
    // Routes on the path alone, ignoring any query: "/ws/2/artist/" with its trailing slash is the
    // artist search, and the same prefix followed by the id is the lookup that carries the wiki
    // link.
    HttpResponse Answer(const HttpRequest& r) {
        const std::string path = r.Path();
        if (path == "/ws/2/artist/")
            return Reply(R"({"count":1,"offset":0,"artists":[{"id":")" + kArtistId +
                         R"(","score":"100","name":"Bram Oak","type":"Person"}]})");
        if (path == "/ws/2/artist/" + kArtistId)
            return Reply(R"({"id":")" + kArtistId + R"(","relations":[
                {"type":"wikidata","target-type":"url","url":{"id":"u1","resource":"https://www.wikidata.org/wiki/Q4711"}},
                {"type":"wikipedia","target-type":"url","url":{"id":"u2","resource":"https://en.wikipedia.org/wiki/Bram_Oak"}}]})");
        if (path == "/en/api/rest_v1/page/summary/Bram_Oak")
            return Reply(R"({"type":"standard","title":"Bram Oak","wikibase_item":"Q4711","lang":"en",
                "extract":"Bram Oak is a singer of stone songs.","description":"singer",
                "originalimage":{"source":")" + m_server.Url("/img/bram.png") + R"(","width":20,"height":20},
                "content_urls":{"desktop":{"page":"https://en.wikipedia.org/wiki/Bram_Oak"}}})");
        if (path == "/img/bram.png") return Reply(portrait, "image/png");
        if (path == "/ws/2/release-group/")
            return Reply(R"({"count":1,"offset":0,"release-groups":[{"id":")" + kGroupId +
                         R"(","score":100,"title":"Stone Songs","primary-type":"Album"}]})");
        // The cover answers with a 307 and a relative Location, so the client only gets the JPEG
        // if it follows the redirect against this server.
        if (path == "/caa/release-group/" + kGroupId + "/front-500") {
            HttpResponse moved = Reply("", "text/plain", 307);
            moved.headers.push_back("Location: /files/front.jpg");
            return moved;
        }
        if (path == "/files/front.jpg") return Reply(cover, "image/jpeg");
        // Both lyric texts go through Escaped, so their newlines become \n inside the JSON
        // strings.
        if (path == "/api/get")
            return Reply(std::string(R"({"id":77,"trackName":"Green Light","artistName":"Bram Oak",
                "albumName":"Stone Songs","duration":4,"instrumental":false,"plainLyrics":")") +
                         Escaped(kPlainLyrics) + R"(","syncedLyrics":")" + Escaped(kSyncedLyrics) + R"("})");
        // Any other path gets a 404 with a JSON error body.
        return Reply(R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})",
                     "application/json", 404);
    }
    // Only newlines are escaped; the lyric texts contain no quotes or backslashes, so the strings
    // stay valid JSON.
    static std::string Escaped(const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    }
    LocalHttpServer m_server;
};

// Refreshes the pane when something it shows changed, as the main window does.
class PaneRefresher : public Receiver {
public:
    // Registers on construction and unregisters on destruction, so it must be destroyed while api
    // still exists.
    PaneRefresher(PrgAPI* api, CInfoCtrl& pane) : m_api(api), m_pane(pane) { m_api->RegisterReceiver(this); }
    ~PaneRefresher() override { m_api->UnregisterReceiver(this); }
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override {
        // Other messages are ignored.
        if (msg == AMSG_InfoChanged || msg == AMSG_PictureChanged) m_pane.Refresh(100);
    }

private:
    PrgAPI* m_api;
    CInfoCtrl& m_pane;
};

// The user reads the downloaded lyrics and accepts them.
class Accepting : public IDownloadedInfoCheck {
public:
    // Records each question's text and accepts it; the mutex serializes Ask with the test reading
    // Asked.
    Answer Ask(Question& q) override {
        std::lock_guard<std::mutex> lock(m_lock);
        asked.push_back(q.text);
        return Accept;
    }
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> lock(m_lock);
        return asked;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> asked;
};

class InfoPaneServices : public ::testing::Test {
protected:
    // Settings are written and saved before SetHomeFolder and Instance, so the program reads them
    // when it starts.
    void SetUp() override {
        uitest::App();
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        // The open services chosen as sources, at our server.
        IniAppSettings settings;
        ASSERT_TRUE(settings.Open(home.file("harmoria.ini")));
        // The Wikipedia server keeps "{lang}" in its URL; the fake answers the summary only under
        // /en/, so the biography arrives only when the client puts "en" there.
        const std::pair<const char*, std::vector<std::pair<const char*, std::string>>> sections[] = {
            {"Wikipedia", {{"Server", services.Url("/{lang}")}, {"MusicBrainz server", services.Url("/ws/2")}}},
            {"Cover Art Archive",
             {{"MusicBrainz server", services.Url("/ws/2")}, {"Cover Art Archive server", services.Url("/caa")}}},
            {"LRCLIB", {{"Server", services.Url("")}}},
            {"InfoManager",
             {{"Artist Biography source", "WIKI"}, {"Artist picture source", "WIKI"},
              {"Album picture source", "MBCA"}, {"Lyrics source", "LRCL"}, {"Activation delay", "1"}}},
        };
        for (const auto& [section, keys] : sections) {
            for (const auto& [key, value] : keys) ASSERT_TRUE(settings.WriteString(section, key, value));
            // Each service section gets the contact address, which the last check expects in every
            // request's User-Agent.
            if (std::string(section) != "InfoManager") {
                ASSERT_TRUE(settings.WriteString(section, "Contact", kContact));
            }
        }
        ASSERT_TRUE(settings.Save());
        PrgAPI::SetHomeFolder(home.path());
        // The accepting check is handed over before the instance is created and taken back in
        // TearDown, since it is a fixture member.
        PrgAPI::SetDownloadedInfoCheck(&check);
        api = PrgAPI::Instance();
        sql = api->GetSQLManager();
        ASSERT_NE(sql, nullptr);
    }
    void TearDown() override {
        // The player is stopped before the instance it belongs to is deleted; HasMediaPlayer
        // avoids creating one just to stop it.
        if (api && api->HasMediaPlayer()) api->GetMediaPlayer()->Stop();
        PrgAPI::DeleteInstance();
        PrgAPI::SetDownloadedInfoCheck(nullptr);
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }
    FullTrackRecordSP AddTrack() {
        CollectionRecord collection;
        collection.name = "Music";
        collection.location = media.path();
        collection.serial = 1;
        collection.type = 1;
        EXPECT_TRUE(sql->AddCollectionRecord(collection));
        const std::string file = media.file("green light.ogg");
        // A 4-second 440 Hz tone, matching the tag's Duration of 4 and the lyrics' duration.
        EXPECT_TRUE(testsupport::MakeTone(file, 440, 4.0));
        TagInfo tag;
        tag.Artist = "Bram Oak";
        tag.Album = "Stone Songs";
        tag.Title = "Green Light";
        tag.Genre = "Folk";
        tag.Duration = 4;
        tag.ValidFields = TIF_Artist | TIF_Album | TIF_Title | TIF_Genre | TIF_Duration;
        const int id = sql->AddNewTrackFromTagInfo(collection.ID, file, tag);
        FullTrackRecordSP track;
        // If adding fails, id is not positive and the lookup is skipped, so a null track comes
        // back and the test's ASSERT_TRUE stops it.
        EXPECT_TRUE(id > 0 && sql->GetFullTrackRecord(id, track));
        return track;
    }
    // What the main window does meanwhile: its once-a-second tick takes in finished
    // downloads, whose messages refresh the pane.
    bool TickUntil(const std::function<bool()>& done, int ms = 30000) {
        // The timer lives only for this wait; qWaitFor processes events while it polls, so the
        // timer calls HistoryTick once a second until done holds or 30 s pass.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [this] { api->HistoryTick(); });
        tick.start(1000);
        return QTest::qWaitFor(done, ms);
    }

    // What the services were asked, for failure messages.
    std::string Asked() const {
        std::string out;
        for (const HttpRequest& r : services.Requests()) out += "\n  " + r.method + " " + r.target;
        // An empty list reads as "asked: nothing" in failure messages.
        return out.empty() ? std::string(" nothing") : out;
    }

    testsupport::TempDir home, media;
    FakeServices services;
    Accepting check;
    PrgAPI* api = nullptr;
    SQLManager* sql = nullptr;
};

}  // namespace

TEST_F(InfoPaneServices, ALibraryTrackGetsItsCoverBiographyAndLyricsAndTheSungLineIsMarked) {
    FullTrackRecordSP track = AddTrack();
    ASSERT_TRUE(track);
    CInfoCtrl pane;
    pane.resize(500, 400);
    pane.show();
    // Created after the pane, so it is destroyed first and never refreshes a destroyed pane.
    PaneRefresher refresher(api, pane);

    // The track stays on screen: its cover and the artist's picture and biography are fetched.
    pane.SetItem(track, InfoPaneModel::Track);
    pane.Refresh(0);
    const auto albumShown = [&] {
        const auto& pictures = pane.Model().GetPictures();
        // The first picture must carry the album caption; the artist's picture would have a
        // different one.
        return !pictures.empty() && pictures[0].caption == "Bram Oak - Stone Songs";  // not the artist's
    };
    // Waits for both the cover on screen and the biography stored for the artist, as both come
    // from separate downloads.
    ASSERT_TRUE(TickUntil([&] {
        InfoRecord bio;
        return albumShown() && sql->GetArtistInfo(track->artist.ID, 1, bio);
    })) << "no cover or biography; asked:" << Asked();
    // A decoded size of 40x30 shows the archive's cover was used, not the 20x20 portrait.
    const QImage shown(QString::fromStdString(pane.Model().GetPictures()[0].path));
    EXPECT_EQ(shown.size(), QSize(40, 30)) << "the archive's cover";
    EXPECT_EQ(pane.BodyText().toStdString(), "Bram Oak is a singer of stone songs.\n\nSource: https://en.wikipedia.org/wiki/Bram_Oak")
        << "a track without lyrics shows the biography";

    // The user asks for the lyrics (as the track list's menu does) and accepts them.
    ASSERT_TRUE(api->GetInfoDownloadManager()->RequestLyrics(*track, track->artist.name.c_str(), nullptr, true, false));
    // The body becomes the plain lyrics only after the check accepted them and a tick took in the
    // download.
    ASSERT_TRUE(TickUntil([&] { return pane.BodyText() == kPlainLyrics; }))
        << pane.BodyText().toStdString() << "; asked:" << Asked();
    EXPECT_EQ(check.Asked(), std::vector<std::string>{kPlainLyrics});
    EXPECT_EQ(pane.TitleText(), "Bram Oak - Green Light (Lyrics)");
    EXPECT_TRUE(pane.Model().HasSyncedLyrics());
    EXPECT_EQ(pane.SungLine(), -1) << "nothing plays yet";

    // Played, the line sung is marked, one after the other.
    MediaPlayer* player = api->GetMediaPlayer();
    ASSERT_TRUE(player->GetPlayList()->InsertFullTrack(track, 0));
    ASSERT_TRUE(player->OpenTrack(0));
    player->Start();
    // Each line has 4 s to become the sung one, in order, following the 0.40, 1.60 and 2.80 s
    // timestamps.
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane.SungLine() == line; }, 4000)) << "line " << line;
    player->Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.SungLine() == -1; }, 2000));

    // The artist: the biography with its source.
    pane.SetItem(track, InfoPaneModel::Artist);
    pane.Refresh(0);
    EXPECT_EQ(pane.TitleText(), "Bram Oak (Artist Biography)");
    EXPECT_NE(pane.BodyText().indexOf("Source: https://en.wikipedia.org/wiki/Bram_Oak"), -1);
    // EXPECT rather than ASSERT lets the User-Agent checks still run; the if keeps an empty
    // picture list from being indexed.
    EXPECT_TRUE(TickUntil([&] { return pane.PictureCount() > 0; })) << "the artist's picture from the wiki";
    if (pane.PictureCount() > 0) {
        EXPECT_EQ(QImage(QString::fromStdString(pane.Model().GetPictures()[0].path)).size(), QSize(20, 20));
    }

    // Every service was told who asks.
    const auto requests = services.Requests();
    ASSERT_FALSE(requests.empty());
    for (const HttpRequest& r : requests) {
        // rfind at position 0 returning 0 means the User-Agent starts with "Harmoria/".
        EXPECT_EQ(r.Header("User-Agent").rfind("Harmoria/", 0), 0u) << r.target;
        EXPECT_NE(r.Header("User-Agent").find(kContact), std::string::npos) << r.target;
    }
}
