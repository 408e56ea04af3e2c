// The information download manager over a real library store, with scripted providers in
// place of the web: which requests it lets through, what it stores, what it remembers about
// failures, and what it tells the user and the message bus.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/AppMessages.h"
#include "core/IniAppSettings.h"
#include "core/LogCapture.h"
#include "core/MessageDetails.h"
#include "core/OptionTable.h"
#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "info/InfoDownloadManager.h"
#include "info/SyncedLyrics.h"
#include "info/InfoProviderFactory.h"
#include "info/LocalPictureManager.h"
#include "info/StoredInfoRequest.h"
#include "library/QueryTestLibrary.h"

using namespace querytest;

namespace {

// What every clone of a scripted provider shares: the candidates it hands out in turn, and
// what it was asked.
struct Script {
    // Handed out front first, one per GetNextResult call; a test refills it to script what the
    // next job finds.
    std::deque<std::string> results;
    std::vector<std::string> openedArtists, openedAlbums, openedTitles;
    // Counts every GetNextResult call, including those that found the queue empty and returned
    // false.
    int calls = 0;
    // Every clone shares one Script through the shared_ptr, so each access from a provider takes
    // this lock.
    std::mutex lock;
};

// A provider driven by a shared Script: it records each request it opens and returns the scripted
// texts in turn, reporting "source.example" as the provider name.
class ScriptedProvider : public IInfoProvider {
public:
    ScriptedProvider(std::string id, std::set<int> kinds, std::shared_ptr<Script> script)
        : m_id(std::move(id)), m_kinds(std::move(kinds)), m_script(std::move(script)) {}
    bool GetSettingInfo(int, ProviderSettingInfo&) override { return false; }
    int GetIntSetting(int) override { return 0; }
    const char* GetStringSetting(int) override { return ""; }
    void SetIntSetting(int, int) override {}
    void SetStringSetting(int, const char*) override {}
    // The clone gets the same Script, so results queued by the test reach whichever clone the
    // manager runs.
    IInfoProvider* Clone() override { return new ScriptedProvider(m_id, m_kinds, m_script); }
    bool OpenRequest(const InfoRequest* r) override {
        // A request is recorded only after CanHandle and StoredInfoRequest::Set accept it; a
        // refused one leaves no trace in the Script.
        if (!r || !CanHandle(r->kind) || !m_request.Set(r)) return false;
        std::lock_guard<std::mutex> l(m_script->lock);
        m_script->openedArtists.push_back(m_request.Artist());
        m_script->openedAlbums.push_back(m_request.Album());
        m_script->openedTitles.push_back(m_request.Title());
        return true;
    }
    bool GetNextResult(InfoResult& result) override {
        std::lock_guard<std::mutex> l(m_script->lock);
        ++m_script->calls;
        if (m_script->results.empty()) return false;
        // result.text points into m_text, so the text is kept in the provider until the next call
        // rather than in a local.
        m_text = m_script->results.front();
        m_script->results.pop_front();
        result.kind = m_request.Kind();
        result.text = m_text.c_str();
        result.providerName = "source.example";
        return true;
    }
    const InfoRequest& GetRequest() override { return m_request.Get(); }
    bool AddResult(const InfoResult*) override { return false; }
    bool DeleteCurrentResult() override { return false; }
    bool CanHandle(int kind) override { return m_kinds.count(kind) != 0; }
    const char* GetModuleInfo(int index) override {
        return index == IPI_UniqueID ? m_id.c_str() : index == IPI_Name ? m_id.c_str() : nullptr;
    }
    void SetInternetSession(InternetSession*) override {}
    InternetSession* GetInternetSession() override { return nullptr; }

private:
    std::string m_id;
    std::set<int> m_kinds;
    std::shared_ptr<Script> m_script;
    StoredInfoRequest m_request;
    std::string m_text;
};

// The confirmation dialog, answered by the test.
struct ScriptedCheck : IDownloadedInfoCheck {
    // Delegates to the test's function, which is set anew in each MakeManager call.
    Answer Ask(Question& question) override { return ask(question); }
    std::function<Answer(Question&)> ask;
};

// Collects info and picture change messages from the bus; every other message is dropped before
// param2 is read.
struct Heard : Receiver {
    void OnMessage(int msg, std::intptr_t, std::intptr_t param2) override {
        if (msg != AMSG_InfoChanged && msg != AMSG_PictureChanged) return;
        // param2 is read as InfoChangedDetails only for the two messages let through above.
        auto* d = reinterpret_cast<InfoChangedDetails*>(param2);
        messages.push_back({msg, d->recordKind, d->recordID});
    }
    // Each entry holds the message, the record kind and the record ID, in that order.
    std::vector<std::array<int, 3>> messages;
};

// A library with one track, the three scripted providers and a picture store, with every host hook
// of the manager routed into fields the tests read and set.
class DownloadManager : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        albumDir = dir.file("music/Band") + "/";
        std::filesystem::create_directories(albumDir);
        int c = AddCollection("Main", dir.file("music"));
        // The leading article and the bracketed suffix give the tests something to see cut from
        // the artist and album before a request goes out.
        int id = AddTrack(c, albumDir + "01.mp3", {"The Band", "Album (Deluxe)", "Song", "Rock"});
        ASSERT_TRUE(store->GetFullTrackRecord(id, track));
        pictures = std::make_unique<LocalPictureManager>(store.get(), &factory);
        ASSERT_TRUE(pictures->Init(dir.file("Storage")));
        for (const char* p : {"LAFM", "AMZN", "GOLY"}) {
            scripts[p] = std::make_shared<Script>();
            // LAFM handles kinds 1 and 2, AMZN 3 and 4, GOLY 5 and 6; no provider handles any
            // other kind.
            std::set<int> kinds = std::string(p) == "LAFM"   ? std::set<int>{1, 2}
                                  : std::string(p) == "AMZN" ? std::set<int>{3, 4}
                                                             : std::set<int>{5, 6};
            ASSERT_TRUE(factory.RegisterInfoProvider(new ScriptedProvider(p, kinds, scripts[p]), true));
        }
        bus.RegisterReceiver(&heard);
        MakeManager();
    }
    void TearDown() override {
        // The manager is given raw pointers to the picture store and the bus, so it is destroyed
        // before the receiver is unregistered and before the pictures go.
        manager.reset();
        bus.UnregisterReceiver(&heard);
        pictures.reset();
        LibraryTest::TearDown();
    }
    // Builds a fresh manager over the same store; tests call it again to stand for the next run of
    // the program, since session memory lives in the manager while failure rows live in the store.
    void MakeManager() {
        InfoDownloadManager::Host host;
        // A test's entry in options overrides the option; otherwise the default from the option
        // table is used.
        host.getOption = [this](int i) { return options.count(i) ? options[i] : OptionTable::Row(i)->defaultValue; };
        // Each note is kept as "level text"; tests expect 2 for a success and 1 for a failure.
        host.notifyUser = [this](const std::string& text, const std::string&, int level) {
            notes.push_back(std::to_string(level) + " " + text);
        };
        // Records every confirmation and answers with the front of the answers queue, which also
        // sets doNotAskAgain; an empty queue accepts.
        check.ask = [this](InfoDownloadManager::Confirmation& c) {
            confirmations.push_back(c);
            // The dialog's message loop lets the one-second timer in.
            if (reenter) manager->ConsumeResult();
            auto answer = answers.empty() ? IDownloadedInfoCheck::Accept : answers.front().first;
            if (!answers.empty()) {
                c.doNotAskAgain = answers.front().second;
                answers.pop_front();
            }
            // The edited text replaces the downloaded one only on Accept.
            if (answer == IDownloadedInfoCheck::Accept && !edit.empty()) c.text = edit;
            return answer;
        };
        // With hasCheck false the host reports nobody to ask.
        host.check = [this]() -> IDownloadedInfoCheck* { return hasCheck ? &check : nullptr; };
        host.settings = settings;
        host.tagLyrics = [this](const FullTrackRecord& t, const std::string& text) {
            tagged.push_back(t.track.location + "=" + text);
            return true;
        };
        host.sendLyrics = [this](const FullTrackRecord&, const std::string& text) { sent.push_back(text); };
        // Time is the fixed value of now, so tests move the clock by hand.
        host.now = [this] { return now; };
        // An empty string means no provider was chosen for that kind.
        host.provider = [this](int kind) { return chosen.count(kind) ? chosen[kind] : std::string(); };
        manager = std::make_unique<InfoDownloadManager>(&factory, store.get(), pictures.get(), &bus, host);
        manager->SetQueueLimits(3, 0);
    }
    // Runs the queued jobs to the end and consumes their results.
    void Drain() {
        // A ten-second limit, so a job that never ends fails the test instead of hanging it.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            // Results are taken on the test thread, as the manager's timer would; the loop ends
            // once no job is left unconsumed.
            manager->ConsumeResult();
            if (manager->GetUnconsumedJobCount() == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "jobs did not end";
    }
    std::string Stored(int kind) {
        InfoRecord rec;
        bool ok = kind == 1   ? store->GetArtistInfo(track->artist.ID, 1, rec)
                  : kind == 2 ? store->GetAlbumInfo(track->album.ID, 2, rec)
                              : store->GetTrackInfo(track->track.ID, kind, rec);
        return ok ? rec.name : "<none>";
    }
    // True only when a row exists for this record and kind and its result is 1, the failure mark
    // that later blocks requests.
    bool HasRequestRow(int parID, int kind, std::int64_t* when = nullptr) {
        InfoRequestRecord row;
        row.parID = parID;
        row.infoType = kind;
        if (!store->GetInfoRequest(row)) return false;
        if (when) *when = row.requestTimeStamp;
        return row.result == 1;
    }
    std::string Picture(const std::string& name, size_t size, char fill) {
        std::string path = dir.file(name);
        EXPECT_TRUE(testsupport::WriteFile(path, std::string(size, fill)));
        return path;
    }
    const char* Artist() const { return track->artist.name.c_str(); }

    std::string albumDir;
    FullTrackRecordSP track;
    InfoProviderFactory factory;
    std::unique_ptr<LocalPictureManager> pictures;
    std::map<std::string, std::shared_ptr<Script>> scripts;
    VectorTransmitter bus;
    Heard heard;
    std::map<int, int> options;
    std::map<int, std::string> chosen;  // provider chosen per request kind
    std::vector<std::string> notes, tagged, sent;
    std::vector<InfoDownloadManager::Confirmation> confirmations;
    std::deque<std::pair<InfoDownloadManager::ConfirmAnswer, bool>> answers;
    std::string edit;
    bool reenter = false;
    ScriptedCheck check;
    bool hasCheck = true;
    AppSettings* settings = nullptr;
    std::int64_t now = 1700000000;
    std::unique_ptr<InfoDownloadManager> manager;
    ScopedLogCapture log;
};

TEST(InfoDownloadTexts, NormalizedRequestTexts) {
    struct Case {
        const char* text;
        bool artist;
        bool kept;
        const char* out;
    };
    // Each case gives the text, whether it is an artist, the expected return and output: a leading
    // "The" is dropped only for artists and only as a separate word, bracketed suffixes go, and
    // "The Ox" and "AB-C" give short outputs that are refused.
    const Case cases[] = {
        {"The Who", true, true, "Who"},
        {"  the Who  ", true, true, "Who"},
        {"The Ox", true, false, "Ox"},
        {"Band (Live)", true, true, "Band"},
        {"Album   [Remastered]", false, true, "Album"},
        {"AB-C", false, false, "AB"},
        {"The Album", false, true, "The Album"},
        {"Theodor", true, true, "Theodor"},
        {"<b>", true, false, ""},
        {"", true, false, ""},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", true, true, "\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(InfoDownloadManager::NormalizeText(c.text, c.artist, out), c.kept) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(InfoDownloadTexts, RequestHashIgnoresTheFirstCharacter) {
    // Null and one-character texts hash to 0, and "ab" hashes to the code of 'b', 98, as the first
    // character is skipped.
    EXPECT_EQ(InfoDownloadManager::TextHash(nullptr), 0u);
    EXPECT_EQ(InfoDownloadManager::TextHash("Z"), 0u);
    EXPECT_EQ(InfoDownloadManager::TextHash("ab"), static_cast<std::uint32_t>('b'));
    EXPECT_EQ(InfoDownloadManager::TextHash("abc"), InfoDownloadManager::TextHash("adb"));  // 98+2*99 = 100+2*98
    InfoRequest r;
    r.kind = 3;
    r.artist = "ab";
    r.album = "xc";
    // Here the request hash is the kind plus the artist and album hashes: 3 + 98 + 99 = 200.
    EXPECT_EQ(InfoDownloadManager::RequestHash(r), 3u + 'b' + 'c');
    // The delay is kept between 1 and 60: 0 becomes 1, 61 becomes 60, 3 stays.
    EXPECT_EQ(InfoDownloadManager::ClampActivationDelay(0), 1);
    EXPECT_EQ(InfoDownloadManager::ClampActivationDelay(61), 60);
    EXPECT_EQ(InfoDownloadManager::ClampActivationDelay(3), 3);
}

TEST_F(DownloadManager, ArtistBiographyIsStoredAnnouncedAndNotified) {
    scripts["LAFM"]->results = {"A long story."};
    // With the last argument true the result is stored before the call returns, since the checks
    // follow without a Drain.
    ASSERT_TRUE(manager->RequestArtistInfo(track->artist, nullptr, false, true));
    // The request went out without its leading article.
    EXPECT_EQ(scripts["LAFM"]->openedArtists, std::vector<std::string>{"Band"});
    EXPECT_EQ(Stored(1), "A long story.");
    ASSERT_EQ(heard.messages.size(), 1u);
    // Record kind 2 with the artist's ID; album changes later carry 3 and track changes 8.
    EXPECT_EQ(heard.messages[0], (std::array<int, 3>{AMSG_InfoChanged, 2, track->artist.ID}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "2 Success | Type: Artist Biography | The Band | Provider: source.example");
    // A success leaves no failure row behind.
    EXPECT_FALSE(HasRequestRow(track->artist.ID, 1));
}

TEST_F(DownloadManager, AutomaticRequestsOncePerRunButMenusAlways) {
    ASSERT_TRUE(manager->RequestArtistInfo(track->artist, nullptr, false, false));
    // The second automatic request for the same artist in one manager is refused and logged.
    EXPECT_FALSE(manager->RequestArtistInfo(track->artist, nullptr, false, false));
    EXPECT_TRUE(log.sink->Contains("Already Tried this request in this session. 'Artist picture'"));
    // A menu request with a named provider goes through despite the earlier attempt, leaving two
    // jobs queued.
    EXPECT_TRUE(manager->RequestArtistInfo(track->artist, "LAFM", true, false));
    EXPECT_EQ(manager->GetUnconsumedJobCount(), 2);
    Drain();
    EXPECT_EQ(scripts["LAFM"]->calls, 2);

    // A different request with the same hash is refused for the rest of the run too.
    InfoRequest a, b;
    a.kind = b.kind = IRK_ArtistInfo;
    a.artist = "abc";
    b.artist = "adb";
    ASSERT_EQ(InfoDownloadManager::RequestHash(a), InfoDownloadManager::RequestHash(b));
    // "abc" and "adb" hash alike, so once the first is seen the second counts as already tried:
    // the session memory is kept by hash, not by text.
    EXPECT_TRUE(manager->IsFirstRequestInThisSession(a));
    EXPECT_FALSE(manager->IsFirstRequestInThisSession(b));
}

TEST_F(DownloadManager, FailureIsRememberedForTenDays) {
    // No results are scripted, so the provider finds nothing and the attempt fails.
    ASSERT_TRUE(manager->RequestArtistInfo(track->artist, nullptr, false, false));
    Drain();
    std::int64_t when = 0;
    ASSERT_TRUE(HasRequestRow(track->artist.ID, 1, &when));
    // The failure row is stamped with the host's clock at the time of the attempt.
    EXPECT_EQ(when, now);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "1 Failure | Type: Artist Biography | Band");

    // Next run: refused for ten days, allowed after.
    now += InfoDownloadManager::RetryAfterSeconds - 1;
    MakeManager();
    EXPECT_FALSE(manager->RequestArtistInfo(track->artist, nullptr, false, false));
    EXPECT_TRUE(log.sink->Contains("Already Tried this request in the last 10 days. 'Artist picture'"));
    // At exactly RetryAfterSeconds after the failure the request is allowed again.
    now += 1;
    MakeManager();
    scripts["LAFM"]->results = {"Found at last."};
    EXPECT_TRUE(manager->RequestArtistInfo(track->artist, nullptr, false, false));
    Drain();
    EXPECT_EQ(Stored(1), "Found at last.");
    EXPECT_FALSE(HasRequestRow(track->artist.ID, 1)) << "success forgets the failure";

    // A failure stamped in the future does not block.
    InfoRequestRecord row;
    row.parID = track->album.ID;
    row.infoType = 2;
    row.requestTimeStamp = now + 1000;
    row.result = 1;
    ASSERT_TRUE(store->SetInfoRequest(row));
    // A row stamped after now, as a changed clock could leave, is not taken as a recent failure.
    EXPECT_TRUE(manager->RequestAlbumInfo(track->album, Artist(), nullptr, false, false));
    Drain();
}

TEST_F(DownloadManager, ResetForgetsAttemptsOfTheRecord) {
    // Nothing is scripted, so the artist picture fails and a row of kind 7 is written once Drain
    // consumes the result.
    ASSERT_TRUE(manager->RequestArtistPic(track->artist, nullptr, false, false));
    Drain();
    ASSERT_TRUE(HasRequestRow(track->artist.ID, 7));
    EXPECT_FALSE(manager->RequestArtistPic(track->artist, nullptr, false, false));
    // Resetting the artist deletes its request rows, so the automatic request is accepted again at
    // once.
    manager->ResetArtistRequests(track->artist);
    EXPECT_FALSE(HasRequestRow(track->artist.ID, 7));
    EXPECT_TRUE(manager->RequestArtistPic(track->artist, nullptr, false, false));
    Drain();

    // The same holds for a track's lyrics (kind 4) and an album's picture (kind 8), each reset
    // through its own record.
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    Drain();
    ASSERT_TRUE(HasRequestRow(track->track.ID, 4));
    manager->ResetTrackRequests(track->track, Artist());
    EXPECT_FALSE(HasRequestRow(track->track.ID, 4));
    EXPECT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    Drain();

    ASSERT_TRUE(manager->RequestAlbumPic(track->album, Artist(), nullptr, false, false));
    Drain();
    ASSERT_TRUE(HasRequestRow(track->album.ID, 8));
    manager->ResetAlbumRequests(track->album, Artist());
    EXPECT_FALSE(HasRequestRow(track->album.ID, 8));
    EXPECT_TRUE(manager->RequestAlbumPic(track->album, Artist(), nullptr, false, false));
    Drain();
}

TEST_F(DownloadManager, PictureSwitchesAreReadCrosswise) {
    // Option 37 (key "Album picture") gates artist pictures, option 36 album pictures.
    options[OPT_IM_AutoDlArtistPicture] = 0;
    EXPECT_FALSE(manager->RequestArtistPic(track->artist, nullptr, false, false));
    // Switching off automatic artist pictures leaves automatic album pictures allowed.
    EXPECT_TRUE(manager->RequestAlbumPic(track->album, Artist(), nullptr, false, false));
    EXPECT_TRUE(manager->RequestArtistPic(track->artist, nullptr, true, false)) << "a menu request is not gated";
    options[OPT_IM_AutoDlArtistBio] = 0;
    options[OPT_IM_AutoDlAlbumReview] = 0;
    // With biography and review switches off, neither automatic text request starts.
    EXPECT_FALSE(manager->RequestArtistInfo(track->artist, nullptr, false, false));
    EXPECT_FALSE(manager->RequestAlbumInfo(track->album, Artist(), nullptr, false, false));
    EXPECT_STREQ(OptionTable::Row(OPT_IM_AutoDlArtistPicture)->key, "Album picture");
    // Lets the accepted jobs end before the fixture tears down.
    Drain();
}

TEST_F(DownloadManager, DuplicatePictureMakesTheProviderTryItsNextCandidate) {
    std::string first = Picture("first.jpg", 3000, 'a');
    std::string again = Picture("again.jpg", 3000, 'b');  // same size as a cached one: refused
    std::string other = Picture("other.jpg", 4000, 'c');
    ASSERT_TRUE(pictures->AddArtistPicture(track->artist, first));
    // The first candidate has the size of the cached picture, so the manager asks the provider for
    // its next one, hence two calls.
    scripts["LAFM"]->results = {again, other};
    ASSERT_TRUE(manager->RequestArtistPic(track->artist, nullptr, true, false));
    Drain();
    EXPECT_EQ(scripts["LAFM"]->calls, 2);
    std::vector<std::string> cached;
    ASSERT_TRUE(pictures->GetArtistPictures(track->artist, cached));
    ASSERT_EQ(cached.size(), 2u);
    // The new picture comes after the one already cached.
    EXPECT_EQ(testsupport::ReadFile(cached[1]), std::string(4000, 'c'));
    // Only inside the storage folder.
    for (const auto& p : cached) EXPECT_EQ(p.rfind(dir.file("Storage"), 0), 0u) << p;
    ASSERT_EQ(heard.messages.size(), 1u);
    // One picture change for the artist, with record kind 2, even though two candidates were
    // looked at.
    EXPECT_EQ(heard.messages[0], (std::array<int, 3>{AMSG_PictureChanged, 2, track->artist.ID}));

    // Nothing but duplicates: recorded as a failure.
    scripts["LAFM"]->results = {again};
    notes.clear();
    ASSERT_TRUE(manager->RequestArtistPic(track->artist, nullptr, true, false));
    Drain();
    // A run that found only duplicates leaves a failure row as if nothing had been found.
    EXPECT_TRUE(HasRequestRow(track->artist.ID, 7));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "1 Failure | Type: Artist picture | Band");
}

TEST_F(DownloadManager, AlbumReviewAndCover) {
    scripts["AMZN"]->results = {"Review text."};
    ASSERT_TRUE(manager->RequestAlbumInfo(track->album, Artist(), nullptr, false, true));
    // The album goes out as "Album": the "(Deluxe)" suffix is cut before the request.
    EXPECT_EQ(scripts["AMZN"]->openedAlbums, std::vector<std::string>{"Album"});
    EXPECT_EQ(Stored(2), "Review text.");
    scripts["AMZN"]->results = {Picture("cover.jpg", 5000, 'x')};
    ASSERT_TRUE(manager->RequestAlbumPic(track->album, Artist(), nullptr, false, true));
    FullAlbumRecord album{track->album, track->artist};
    std::vector<std::string> cached;
    EXPECT_TRUE(pictures->GetAlbumPictures(album, cached));
    ASSERT_EQ(heard.messages.size(), 2u);
    EXPECT_EQ(heard.messages[0], (std::array<int, 3>{AMSG_InfoChanged, 3, track->album.ID}));
    // The review gives an info change and the cover a picture change, both with record kind 3 for
    // the album.
    EXPECT_EQ(heard.messages[1], (std::array<int, 3>{AMSG_PictureChanged, 3, track->album.ID}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "2 Success | Type: Album review | The Band: Album (Deluxe) | Provider: source.example");
}

TEST_F(DownloadManager, LyricsAreConfirmedEditedTaggedAndSent) {
    scripts["GOLY"]->results = {"wrong words", "right words"};
    // TryAgain on the first text makes the manager take the provider's next one; the second is
    // accepted and edited.
    answers = {{IDownloadedInfoCheck::TryAgain, false}, {IDownloadedInfoCheck::Accept, false}};
    edit = "right words, edited";
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    Drain();
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_EQ(confirmations[0].text, "wrong words");
    EXPECT_EQ(confirmations[0].caption, "Lyrics");
    // Lines of the header are joined with "\r\n"; the title comes before the artist.
    EXPECT_EQ(confirmations[0].header, "Title: Song - The Band\r\nProvider: source.example");
    EXPECT_EQ(Stored(4), "right words, edited");
    // The tag hook receives the track's file location and the final text joined by "=".
    EXPECT_EQ(tagged, std::vector<std::string>{albumDir + "01.mp3=right words, edited"});
    EXPECT_EQ(sent, std::vector<std::string>{"right words, edited"}) << "option Online Service is on by default";
    ASSERT_FALSE(heard.messages.empty());
    EXPECT_EQ(heard.messages.back(), (std::array<int, 3>{AMSG_InfoChanged, 8, track->track.ID}));
    EXPECT_EQ(notes.back(), "2 Success | Type: Lyrics | The Band: Song | Provider: source.example");

    // Tablatures: stored, never tagged nor sent; "do not ask again" accepts the next ones unseen.
    options[OPT_GEN_OnlineService] = 0;
    scripts["GOLY"]->results = {"e|---0---|"};
    // Accept with doNotAskAgain set keeps later downloaded texts from being shown.
    answers = {{IDownloadedInfoCheck::Accept, true}};
    edit.clear();
    ASSERT_TRUE(manager->RequestTablatures(*track, Artist(), nullptr, false, false));
    Drain();
    EXPECT_EQ(Stored(6), "e|---0---|");
    EXPECT_TRUE(manager->GetDoNotAskAgain());
    // The tablatures did not reach the tag hook, which still holds only the lyrics.
    EXPECT_EQ(tagged.size(), 1u);
    scripts["GOLY"]->results = {"new words"};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), "GOLY", true, false));
    Drain();
    // The third confirmation was for the tablatures; the new lyrics were stored without one.
    EXPECT_EQ(confirmations.size(), 3u);
    EXPECT_EQ(Stored(4), "new words");
    // With option OPT_GEN_OnlineService at 0 the new lyrics are not sent.
    EXPECT_EQ(sent.size(), 1u);
}

// A lyrics source that also has the times of the lines, and keeps what it was asked.
class TimedLyricsProvider : public ScriptedProvider, public SyncedLyrics::Source {
public:
    struct Opened {
        std::string albumHint;
        int lengthSeconds;
    };
    TimedLyricsProvider(std::shared_ptr<Script> script, std::string synced, std::vector<Opened>* opened)
        : ScriptedProvider("LRCL", {5}, script), m_script(script), m_synced(std::move(synced)), m_opened(opened) {}
    // Overridden so clones stay timed providers and share the script, the timed text and the
    // opened list; the base class keeps its script private, so a copy is held here.
    IInfoProvider* Clone() override { return new TimedLyricsProvider(m_script, m_synced, m_opened); }
    bool OpenRequest(const InfoRequest* r) override {
        if (!ScriptedProvider::OpenRequest(r)) return false;
        m_opened->push_back({r->albumHint ? r->albumHint : "<none>", r->lengthSeconds});
        return true;
    }
    const std::string& GetSyncedLyrics() const override { return m_synced; }

private:
    std::shared_ptr<Script> m_script;
    std::string m_synced;
    std::vector<Opened>* m_opened;
};

TEST_F(DownloadManager, LyricsOfTheChosenSourceAreAskedWithAlbumAndLengthAndKeepTheirTimes) {
    auto script = std::make_shared<Script>();
    script->results = {"First\nSecond"};
    std::vector<TimedLyricsProvider::Opened> opened;
    ASSERT_TRUE(factory.RegisterInfoProvider(
        new TimedLyricsProvider(script, "[00:01.00] First\n[00:02.50] Second", &opened), true));
    // Chosen through the host's provider hook, so the request goes to LRCL instead of GOLY, which
    // also handles kind 5.
    chosen[IRK_Lyrics] = "LRCL";
    // Set on the test's own copy of the track, which the request reads.
    track->track.duration = 187;
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    Drain();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(script->openedTitles, std::vector<std::string>{"Song"});
    EXPECT_EQ(opened[0].albumHint, "Album (Deluxe)") << "the album as it stands, not cut for a search";
    EXPECT_EQ(opened[0].lengthSeconds, 187);
    EXPECT_EQ(Stored(4), "First\nSecond");
    EXPECT_EQ(Stored(InfoDownloadManager::SyncedLyricsKind), "[00:01.00] First\n[00:02.50] Second");
    EXPECT_EQ(store->GetTrackInfoMask(track->track.ID), 0x05) << "the times are no text of their own";

    // Lyrics from a source without times leave no stale times behind.
    scripts["GOLY"]->results = {"Other words"};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), "GOLY", true, false));
    Drain();
    EXPECT_EQ(Stored(4), "Other words");
    // Lyrics from a source without times remove the timed lines stored earlier.
    EXPECT_EQ(Stored(InfoDownloadManager::SyncedLyricsKind), "<none>");

    // Deleting the track takes its times along.
    ASSERT_TRUE(store->SetTrackInfo(track->track.ID, InfoDownloadManager::SyncedLyricsKind, "[00:01.00] x"));
    // The timed lines are stored directly, so only the deletion can be what removes them.
    ASSERT_TRUE(store->DeleteTrackRecord(track->track.ID));
    InfoRecord rec;
    EXPECT_FALSE(store->GetTrackInfo(track->track.ID, InfoDownloadManager::SyncedLyricsKind, rec));
}

TEST(InfoDownloadTexts, ProvidersChosenInTheSettingsWithTheOpenServicesByDefault) {
    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("h.ini")));
    // Defaults for kinds 0 to 7, with an empty string for kinds no service is named for.
    const char* expected[] = {"", "WIKI", "WIKI", "AMZN", "MBCA", "LRCL", "GOLY", ""};
    for (int kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(InfoDownloadManager::ProviderFromSettings(settings, kind), expected[kind]) << kind;
    // A value written under the kind's key in the "InfoManager" section replaces the default.
    ASSERT_TRUE(settings.WriteString("InfoManager", InfoDownloadManager::ProviderKey(IRK_ArtistInfo), "LAFM"));
    EXPECT_EQ(InfoDownloadManager::ProviderFromSettings(settings, IRK_ArtistInfo), "LAFM");
}

TEST_F(DownloadManager, WithoutAnyoneToAskDownloadedTextsAreDropped) {
    // A new manager is needed because the host is built in MakeManager.
    hasCheck = false;
    MakeManager();
    scripts["GOLY"]->results = {"unseen words"};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    scripts["GOLY"]->results.push_back("unseen tabs");
    ASSERT_TRUE(manager->RequestTablatures(*track, Artist(), nullptr, false, false));
    Drain();
    EXPECT_EQ(Stored(4), "<none>");
    EXPECT_EQ(Stored(6), "<none>");
    EXPECT_TRUE(tagged.empty()) << "nothing written into the file";
    EXPECT_TRUE(sent.empty());
    // Without anyone to confirm, texts are neither stored nor tagged nor sent, and each drop is
    // logged.
    EXPECT_TRUE(log.sink->Contains("Nobody to confirm the Lyrics: dropped"));
}

TEST_F(DownloadManager, DoNotAskAgainIsAStandingChoiceKeptInTheSettings) {
    testsupport::TempDir files;
    IniAppSettings ini;
    ASSERT_TRUE(ini.Open(files.file("harmoria.ini")));
    // The settings pointer is read in MakeManager, so the manager must be remade after setting it.
    settings = &ini;
    MakeManager();
    EXPECT_FALSE(manager->GetDoNotAskAgain());
    scripts["GOLY"]->results = {"first words"};
    answers = {{IDownloadedInfoCheck::Accept, true}};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, true, false));
    Drain();
    EXPECT_EQ(Stored(4), "first words");
    // Accepting with doNotAskAgain writes the standing choice into the settings file.
    EXPECT_TRUE(InfoDownloadManager::ReadStandingChoice(ini));

    // The next run keeps downloaded texts unseen, even with nobody to ask.
    IniAppSettings again;
    ASSERT_TRUE(again.Open(files.file("harmoria.ini")));
    settings = &again;
    hasCheck = false;
    MakeManager();
    EXPECT_TRUE(manager->GetDoNotAskAgain());
    scripts["GOLY"]->results = {"second words"};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, true, false));
    Drain();
    EXPECT_EQ(Stored(4), "second words");
    // The second lyrics were stored and tagged without a confirmation, although hasCheck is false.
    EXPECT_EQ(confirmations.size(), 1u);
    ASSERT_EQ(tagged.size(), 2u);

    // Taken back (the options page): the user is asked again.
    InfoDownloadManager::WriteStandingChoice(again, false);
    hasCheck = true;
    scripts["GOLY"]->results = {"third words"};
    // Cancel keeps the lyrics stored earlier and writes nothing into the file.
    answers = {{IDownloadedInfoCheck::Cancel, false}};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, true, false));
    Drain();
    EXPECT_EQ(confirmations.size(), 2u);
    EXPECT_EQ(Stored(4), "second words");
    EXPECT_EQ(tagged.size(), 2u);
}

TEST_F(DownloadManager, ConsumingFromInsideTheConfirmationReturnsAtOnce) {
    scripts["GOLY"]->results = {"words"};
    // The confirmation hook now calls ConsumeResult while the dialog is open.
    reenter = true;
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    Drain();
    // The inner call returns at once with a log line, so the text is confirmed once and stored
    // once.
    EXPECT_TRUE(log.sink->Contains("InfoDownloadManager::ConsumeResult. Re-entrance protection"));
    EXPECT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(Stored(4), "words");
}

TEST_F(DownloadManager, CancelWithDoNotAskAgainStopsEveryDownloadUntilTheNextLyricsRequest) {
    scripts["GOLY"]->results = {"some words"};
    answers = {{IDownloadedInfoCheck::Cancel, true}};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, false, false));
    Drain();
    EXPECT_EQ(Stored(4), "<none>");
    EXPECT_TRUE(manager->GetCancelAll());
    // A cancel is not a failure, so no row blocks a later request.
    EXPECT_FALSE(HasRequestRow(track->track.ID, 4)) << "cancelled, not failed";
    // Tablatures found meanwhile are dropped unseen.
    scripts["GOLY"]->results = {"tabs"};
    ASSERT_TRUE(manager->RequestTablatures(*track, Artist(), nullptr, true, false));
    Drain();
    EXPECT_EQ(Stored(6), "<none>");
    // The tablatures were never shown: the confirmation count stays at one.
    EXPECT_EQ(confirmations.size(), 1u);
    // The next lyrics request starts afresh.
    scripts["GOLY"]->results = {"more words"};
    ASSERT_TRUE(manager->RequestLyrics(*track, Artist(), nullptr, true, false));
    // The flag is cleared when the lyrics request is made, before any job runs.
    EXPECT_FALSE(manager->GetCancelAll());
    Drain();
    EXPECT_EQ(Stored(4), "more words");
}

TEST_F(DownloadManager, ResultForADeletedRecordIsDroppedSilently) {
    scripts["LAFM"]->results = {"Story."};
    ArtistRecord gone = track->artist;
    // An ID no record in the store has, standing for a record deleted while its job ran.
    gone.ID = track->artist.ID + 1000;
    ASSERT_TRUE(manager->RequestArtistInfo(gone, nullptr, false, true));
    InfoRecord rec;
    EXPECT_FALSE(store->GetArtistInfo(gone.ID, 1, rec));
    EXPECT_TRUE(notes.empty());
    // The result is dropped with no note for the user and no message on the bus.
    EXPECT_TRUE(heard.messages.empty());
}

TEST_F(DownloadManager, RequestsThatNeverStart) {
    ArtistRecord artist = track->artist;
    FullTrackRecord t = *track;
    struct Case {
        const char* what;
        std::function<bool()> request;
    };
    auto artistWith = [&](auto change) {
        ArtistRecord a = artist;
        change(a);
        return manager->RequestArtistInfo(a, nullptr, true, false);
    };
    auto trackWith = [&](auto change) {
        FullTrackRecord x = t;
        change(x);
        return manager->RequestLyrics(x, Artist(), nullptr, true, false);
    };
    // Each case must be refused at once; the failures of the named-provider cases are checked in
    // the log below.
    const Case cases[] = {
        {"artist id 0", [&] { return artistWith([](ArtistRecord& a) { a.ID = 0; }); }},
        {"artist genre 0", [&] { return artistWith([](ArtistRecord& a) { a.genreID = 0; }); }},
        {"placeholder artist", [&] { return artistWith([](ArtistRecord& a) { a.name = "[Unknown]"; }); }},
        {"two-letter artist", [&] { return artistWith([](ArtistRecord& a) { a.name = "The Ox"; }); }},
        {"album without artist name", [&] { return manager->RequestAlbumPic(t.album, nullptr, nullptr, true, false); }},
        {"album by a placeholder", [&] { return manager->RequestAlbumPic(t.album, "[Various]", nullptr, true, false); }},
        {"track not in the library", [&] { return trackWith([](FullTrackRecord& x) { x.track.collectionID = 0; }); }},
        {"track not media", [&] { return trackWith([](FullTrackRecord& x) { x.track.type = 0; }); }},
        {"placeholder title", [&] { return trackWith([](FullTrackRecord& x) { x.track.name = "[Untitled]"; }); }},
        {"unknown provider, none for the kind",
         [&] {
             InfoRequest r;
             r.kind = 7;
             r.artist = "Band";
             // None of the three scripted providers lists kind 7 in CanHandle, so the named
             // provider cannot be replaced by one that handles the kind.
             return manager->RequestInfo(r, 1, "NONE", true, false, -1, 7);
         }},
        {"no default provider",
         [&] {
             InfoRequest r;
             r.kind = 7;
             r.artist = "Band";
             // Without a name, and with no provider chosen for kind 7, the manager has no default
             // to use.
             return manager->RequestInfo(r, 1, nullptr, true, false, -1, 7);
         }},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.request()) << c.what;
    // "The Ox" becomes "Ox" after the article is dropped, which NormalizeText refuses, as in its
    // table.
    EXPECT_TRUE(log.sink->Contains("InfoDownloadManager::RequestInfo. Artist Filtered Out 'The Ox'"));
    EXPECT_TRUE(log.sink->Contains("InfoDownloadManager::RequestInfo. Cannot create this job."));
    EXPECT_TRUE(log.sink->Contains("InfoDownloadManager::RequestInfo. No Default provider for 7"));
    // No refused request left an active job behind.
    EXPECT_EQ(manager->GetActiveJobCount(), 0);
    // A provider picked by a menu that does not exist falls back to one that handles the kind.
    scripts["LAFM"]->results = {"Bio."};
    // "NONE" is not registered, so LAFM, which handles artist info, takes the request.
    EXPECT_TRUE(manager->RequestArtistInfo(artist, "NONE", true, true));
    EXPECT_EQ(Stored(1), "Bio.");
}

}  // namespace
