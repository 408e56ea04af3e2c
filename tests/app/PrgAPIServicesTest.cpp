// Services as the application makes them: made once, their settings saved at shut-down.
#include "appearance/SkinManager.h"
#include "info/InfoDownloadManager.h"
#include "info/InfoProviderFactory.h"
#include "info/InternetSession.h"
#include "info/LocalPictureManager.h"
#include "tracking/LastFMScrobbler.h"
#include "tracking/LastFMServices.h"
#include "tracking/ListenBrainzService.h"
#include "tracking/MultiTracker.h"
#include "core/IniFile.h"
#include "app/PrgAPI.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

// The data folder is empty, so the skin named in the settings cannot be found and Default is
// chosen and created under the home folder; the shut-down save then writes Default back as the
// chosen skin.
TEST(PrgAPISkin, ChosenSkinIsLoadedAndSavedBack) {
    testsupport::TempDir home, data;
    setenv("HARMORIA_DATA_DIR", data.path().c_str(), 1);
    PrgAPI::SetHomeFolder(home.path());
    // A chosen skin that isn't there falls back to Default, which is made in the home folder.
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), "[General]\nSkin=Gone\n"));
    PrgAPI* api = PrgAPI::Instance();
    SkinManager* skins = api->GetSkinManager();
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(api->GetSkinManager(), skins);
    EXPECT_EQ(skins->GetCurrentSkinName(), "Default");
    // access returning 0 means the Default skin folder now exists in the home folder.
    EXPECT_EQ(access(home.file("Skins/Default").c_str(), F_OK), 0);
    PrgAPI::DeleteInstance();
    IniFile ini(home.file("harmoria.ini"));
    ini.Load();
    std::string skin;
    EXPECT_TRUE(ini.GetValue("General", "Skin", skin));
    EXPECT_EQ(skin, "Default");
    unsetenv("HARMORIA_DATA_DIR");
}

// Each service is made on its first Get call and the same pointer comes back after; the LastFM
// user read at start is changed here and must appear in the settings after shut-down.
TEST(PrgAPIServices, InternetLastFMProvidersAndPicturesAreMadeOnceAndSaved) {
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), "[LastFM]\nUser=someone\n"));
    PrgAPI* api = PrgAPI::Instance();
    InternetSession* net = api->GetInternetHandle();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(api->GetInternetHandle(), net);
    LastFMServices* lastfm = api->GetLastFMServices();
    ASSERT_NE(lastfm, nullptr);
    EXPECT_EQ(lastfm->GetUser(), "someone");
    lastfm->SetUser("another");
    InfoProviderFactory* factory = api->GetInfoProviderFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(api->GetInfoProviderFactory(), factory);
    LocalPictureManager* pictures = api->GetLocalPictureManager();
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(api->GetLocalPictureManager(), pictures);
    // The download manager does not exist until it is asked for, so starting the program alone
    // does not make it.
    EXPECT_FALSE(api->HasInfoDownloadManager());
    InfoDownloadManager* downloads = api->GetInfoDownloadManager();
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(api->GetInfoDownloadManager(), downloads);
    PrgAPI::DeleteInstance();
    IniFile ini(home.file("harmoria.ini"));
    ini.Load();
    std::string user;
    EXPECT_TRUE(ini.GetValue("LastFM", "User", user));
    EXPECT_EQ(user, "another");
}

namespace {
// Polls the condition every 10 ms until it holds or the time runs out, 10 seconds by default; the
// condition is checked before the clock, so one that already holds returns true at once.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Form text with its percent escapes undone.
std::string FormDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += s[i];
    }
    return out;
}
}  // namespace

TEST(PrgAPIServices, PlaysThatCouldNotBeSentGoAtTheNextStart) {
    testsupport::TempDir home;
    // One local server answers both services: the listens path gets a JSON success, every other
    // path gets an XML reply that accepts one scrobble.
    testsupport::LocalHttpServer services([](const testsupport::HttpRequest& r) {
        testsupport::HttpResponse reply;
        reply.body = r.Path() == "/1/submit-listens"
                         ? R"({"status":"ok"})"
                         : R"(<lfm status="ok"><scrobbles accepted="1" ignored="0"><scrobble><track corrected="0">Song</track>
<artist corrected="0">Band</artist><timestamp>1</timestamp><ignoredMessage code="0"></ignoredMessage></scrobble></scrobbles></lfm>)";
        return reply;
    });
    // Both services switched on; the first run finds nobody at their addresses.
    const auto settings = [&](const std::string& root) {
        return "[ListenBrainz]\nEnabled=1\nToken=tok-123\nApiUrl=" + root +
               "\n[LastFMApi]\nEnabled=1\nApiKey=key-1\nSecret=secret-1\nSessionKey=session-1\nUser=me\nApiUrl=" +
               root + "/2.0/\n";
    };
    // A port with no server behind it, so every send in the first run fails.
    const std::string nobody = "http://127.0.0.1:" + std::to_string(testsupport::LocalHttpServer::UnusedPort());
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), settings(nobody)));
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    TrackerTrackInfo song;
    song.artist = "Band";
    song.title = "Song";
    song.album = "Record";
    song.duration = 300;
    // The play began 1000 s ago; it is reported as now playing, then as played 260 s later, well
    // into its 300 s length.
    const auto start = static_cast<uint32_t>(std::time(nullptr)) - 1000;
    api->GetTracker()->SubmitTrack(TA_NowPlaying, song, start);
    api->GetTracker()->SubmitTrack(TA_Played, song, start + 260);
    // RetryLater from both means each failed send was kept in its queue rather than dropped.
    ASSERT_TRUE(WaitFor([&] {
        return api->GetListenBrainzService()->GetLastOutcome() == QueuedScrobbler::SO_RetryLater &&
               api->GetLastFMScrobbler()->GetLastOutcome() == QueuedScrobbler::SO_RetryLater;
    }));
    // Shut-down writes each queue to its file in the home folder, readable and writable by the
    // owner only (mode 0600).
    PrgAPI::DeleteInstance();
    for (const char* file : {ListenBrainzService::QueueFileName, LastFMScrobbler::QueueFileName}) {
        struct stat st {};
        EXPECT_EQ(stat(home.file(file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }

    // The next start, with the services there: the play reaches both as it was.
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), settings(services.Url(""))));
    api = PrgAPI::Instance();
    // Asking for the tracker makes the services, which then send what their queues hold.
    api->GetTracker();
    EXPECT_TRUE(WaitFor([&] {
        return api->GetListenBrainzService()->GetQueueSize() == 0 && api->GetLastFMScrobbler()->GetQueueSize() == 0;
    }));
    PrgAPI::DeleteInstance();
    const auto requests = services.Requests();
    // Exactly one request per service: the failed now-playing notice was not queued.
    ASSERT_EQ(requests.size(), 2u) << "no now-playing notice is sent again";
    for (const auto& r : requests) {
        if (r.Path() == "/1/submit-listens") {
            const nlohmann::json body = nlohmann::json::parse(r.body);
            EXPECT_EQ(r.Header("Authorization"), "Token tok-123");
            EXPECT_EQ(body["listen_type"], "import");
            ASSERT_EQ(body["payload"].size(), 1u);
            // The listen is dated by its start time, not by the time it was reported as played.
            EXPECT_EQ(body["payload"][0]["listened_at"], start);
            EXPECT_EQ(body["payload"][0]["track_metadata"]["artist_name"], "Band");
            EXPECT_EQ(body["payload"][0]["track_metadata"]["track_name"], "Song");
            EXPECT_EQ(body["payload"][0]["track_metadata"]["release_name"], "Record");
        } else {
            EXPECT_EQ(r.Path(), "/2.0/");
            const std::string form = FormDecoded(r.body);
            for (const std::string& field : std::vector<std::string>{"method=track.scrobble", "artist[0]=Band", "track[0]=Song",
                                             "album[0]=Record", "sk=session-1", "api_key=key-1",
                                             "timestamp[0]=" + std::to_string(start)})
                EXPECT_NE(("&" + form + "&").find("&" + field + "&"), std::string::npos) << field << " in " << form;
            // The secret from the settings never appears in the decoded body.
            EXPECT_EQ(form.find("secret-1"), std::string::npos);
        }
    }
}
