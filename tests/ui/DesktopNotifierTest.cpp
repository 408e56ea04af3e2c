/*
 * Checks that the desktop notifier tells a freedesktop notification service about each track the
 * player opens. SetUp builds a temporary home holding one library track, with markup in its tags
 * and an album picture, and puts that track and a plain unknown file at play list positions 0 and
 * 1. It then starts a private bus, registers the fake server on one connection and hands the
 * notifier a second one. Tests flip the stored option, open tracks with OpenTrack and spin the
 * event loop until the server's recorded calls or the notifier's LastId and IsWaiting reach the
 * expected state, since D-Bus replies arrive only through that loop.
 */
#include "app/PrgAPI.h"
#include "core/AppSettings.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "platform/taglib/TagInfo.h"
#include "support/TestSupport.h"
#include "ui/DesktopNotifier.h"

#include "FakeNotificationServer.h"
#include "PrivateBus.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QUrl>

#include <cstdlib>
#include <functional>

using uitest::App;
using uitest::FakeNotificationServer;
using uitest::PrivateBus;

namespace {

// Polls pred while running events in 20 ms slices for at most 5 seconds, then returns a final pred
// check, so a condition met during the last slice still counts. Without processEvents no D-Bus
// reply would be handled and the predicates could never change.
bool WaitFor(const std::function<bool()>& pred) {
    QDeadlineTimer deadline(5000);
    while (!pred() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

// A program with a play list of two items: a library track whose album has a picture and
// whose tags hold markup, then a plain file the library does not know.
class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Set before PrgAPI::Instance so it is already in the environment when the services, the
        // player among them, are created; TearDown removes it again.
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        // Must come before Instance so the database and settings the services open live in the
        // temporary home.
        PrgAPI::SetHomeFolder(m_home.path());
        m_api = PrgAPI::Instance();
        SQLManager* sql = m_api->GetSQLManager();
        ASSERT_NE(sql, nullptr);
        CollectionRecord collection;
        collection.name = "Music";
        collection.location = m_media.path();
        collection.serial = 1;
        collection.type = 1;
        ASSERT_TRUE(sql->AddCollectionRecord(collection));
        // One-second tones at 440 and 660 Hz give the player real files to open.
        ASSERT_TRUE(testsupport::MakeTone(m_media.file("song.ogg"), 440, 1.0));
        ASSERT_TRUE(testsupport::MakeTone(m_media.file("Loose Tape.ogg"), 660, 1.0));
        TagInfo tag;
        // Markup characters in the artist and title let the test see which field is escaped: the
        // summary keeps them as plain text, the body escapes them.
        tag.Artist = "Band <b>&</b> Co";
        tag.Title = "Song <i>one</i>";
        tag.Album = "Record";
        tag.ValidFields = TIF_Artist | TIF_Title | TIF_Album;
        // The returned id is checked to be above zero, then used to read the full record that goes
        // into the play list.
        const int id = sql->AddNewTrackFromTagInfo(collection.ID, m_media.file("song.ogg"), tag);
        ASSERT_GT(id, 0);
        FullTrackRecordSP track;
        ASSERT_TRUE(sql->GetFullTrackRecord(id, track));
        m_picture = m_media.file("cover art.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(m_picture)));
        // The picture is tied to the track's album and artist, so only the first track's
        // notification carries an image-path hint.
        m_api->GetLocalPictureManager()->SetMainAlbumPicture(FullAlbumRecord{track->album, track->artist}, m_picture);
        m_player = m_api->GetMediaPlayer();
        MediaPlayList* list = m_player->GetPlayList();
        // Position 0 is the library track and position 1 the unknown file; every OpenTrack(0) and
        // OpenTrack(1) below refers to these.
        ASSERT_TRUE(list->InsertFullTrack(track, 0));
        ASSERT_TRUE(list->InsertLocation(m_media.file("Loose Tape.ogg"), 1));
        // An empty address means the private bus daemon did not start, and nothing after this
        // could work.
        ASSERT_FALSE(m_bus.Address().isEmpty()) << "dbus-daemon did not start";
        // Two named connections to the same bus, so the notifier's Notify call crosses the bus to
        // a separate peer. TearDown disconnects them by these same names.
        m_service = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("notify-service"));
        m_program = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("notify-program"));
        ASSERT_TRUE(m_server.Start(m_service));
    }
    // The player is stopped before the program's services are deleted; the bus connections are
    // dropped afterwards.
    void TearDown() override {
        if (m_player) m_player->Stop();
        PrgAPI::DeleteInstance();
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-service"));
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }
    // Writes the option into the program's settings; the option-off test reads the stored value
    // back as 1.
    void SetOption(bool on) { DesktopNotifier::SetEnabled(m_api->GetAppSettings(), on); }

    testsupport::TempDir m_home, m_media;
    PrivateBus m_bus;
    FakeNotificationServer m_server;
    // Built with an empty name only to have a value; SetUp assigns the real connections.
    QDBusConnection m_service {QString()}, m_program {QString()};
    PrgAPI* m_api = nullptr;
    MediaPlayer* m_player = nullptr;
    std::string m_picture;
};

// The first notification has replaces 0. Its body is the escaped artist, a newline, then the
// album, and its timeout is -1.
TEST_F(DesktopNotifierTest, ATrackChangeSaysTitleArtistAndPictureAndReplacesTheLastOne) {
    SetOption(true);
    DesktopNotifier notifier(m_program);
    ASSERT_TRUE(m_player->OpenTrack(0));
    ASSERT_TRUE(WaitFor([&] { return m_server.Calls().size() == 1; }));
    const FakeNotificationServer::Call first = m_server.Calls()[0];
    EXPECT_EQ(first.app, "Harmoria");
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.summary, "Song <i>one</i>") << "the summary is plain text";
    EXPECT_EQ(first.body, "Band &lt;b&gt;&amp;&lt;/b&gt; Co\nRecord") << "the body is markup: tags are escaped";
    EXPECT_EQ(first.hints.value("image-path").toString(),
              QUrl::fromLocalFile(QString::fromStdString(m_picture)).toString());
    EXPECT_EQ(first.timeout, -1);
    // LastId takes the server's id only when the asynchronous reply is handled, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return notifier.LastId() == first.id; }));

    // The next track replaces the bubble; a file without a known picture sends none.
    ASSERT_TRUE(m_player->OpenTrack(1));
    ASSERT_TRUE(WaitFor([&] { return m_server.Calls().size() == 2; }));
    const FakeNotificationServer::Call second = m_server.Calls()[1];
    // The fake server answers a replacing call with the replaced id, so the notifier's id stays
    // first.id from here on.
    EXPECT_EQ(second.replaces, first.id);
    EXPECT_EQ(second.summary, "Loose Tape");
    EXPECT_FALSE(second.hints.contains("image-path"));

    // Skipping faster than the service answers still leaves one bubble, showing the last:
    // the track that starts while a call is out goes once the answer is in.
    ASSERT_TRUE(WaitFor([&] { return !notifier.IsWaiting(); }));
    ASSERT_TRUE(m_player->OpenTrack(0));
    ASSERT_TRUE(m_player->OpenTrack(1));
    // Four calls in total: two from before, plus one for each of the last two opens, none dropped.
    ASSERT_TRUE(WaitFor([&] { return m_server.Calls().size() == 4; }));
    // Every call after the first must replace first.id, including the one that was held back.
    for (const FakeNotificationServer::Call& c : m_server.Calls()) {
        if (&c != &m_server.Calls()[0]) {
            EXPECT_EQ(c.replaces, first.id) << c.summary.toStdString();
        }
    }
    // The held call carries the latest track, so the bubble ends on the file opened last.
    EXPECT_EQ(m_server.Calls().back().summary, "Loose Tape");
}

// A notifier made while the option is off sends nothing for track 0; processEvents gives any
// pending call a chance to arrive before the option changes.
TEST_F(DesktopNotifierTest, NothingIsSentWhileTheOptionIsOff) {
    EXPECT_FALSE(DesktopNotifier::IsEnabled(m_api->GetAppSettings())) << "off by default";
    DesktopNotifier notifier(m_program);
    ASSERT_TRUE(m_player->OpenTrack(0));
    QCoreApplication::processEvents();
    // Turned on, the next track is the first the service hears of (calls arrive in order).
    SetOption(true);
    int stored = 0;
    // Reads the stored option straight from settings under the notifier's own section and key, so
    // the write is checked apart from the notifier.
    ASSERT_TRUE(m_api->GetAppSettings()->ReadInt(DesktopNotifier::kSection, DesktopNotifier::kKey, stored, 0));
    EXPECT_EQ(stored, 1);
    ASSERT_TRUE(m_player->OpenTrack(1));
    ASSERT_TRUE(WaitFor([&] { return !m_server.Calls().empty(); }));
    // Exactly one call, and it names the second file: since calls arrive in order, a call for
    // track 0 would have come first.
    ASSERT_EQ(m_server.Calls().size(), 1u);
    EXPECT_EQ(m_server.Calls()[0].summary, "Loose Tape");
}

// Only the bus name is taken away; the object stays registered, so Notify sent to the name gets an
// error reply.
TEST_F(DesktopNotifierTest, AMissingServiceIsOnlyLoggedAndTheNextTrackIsSentWhenItIsBack) {
    SetOption(true);
    m_service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    DesktopNotifier notifier(m_program);
    ASSERT_TRUE(m_player->OpenTrack(0));
    // Waiting is true right after OpenTrack, so the call has already been sent before the answer
    // is handled.
    EXPECT_TRUE(notifier.IsWaiting());
    ASSERT_TRUE(WaitFor([&] { return !notifier.IsWaiting(); })) << "the error is an answer too";
    // An error reply leaves LastId at 0 and the server saw nothing.
    EXPECT_EQ(notifier.LastId(), 0u);
    EXPECT_TRUE(m_server.Calls().empty());
    ASSERT_TRUE(m_service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(m_player->OpenTrack(1));
    ASSERT_TRUE(WaitFor([&] { return !m_server.Calls().empty(); }));
    EXPECT_EQ(m_server.Calls()[0].summary, "Loose Tape");
    // With no id from the failed call, the first call that gets through replaces nothing.
    EXPECT_EQ(m_server.Calls()[0].replaces, 0u);
}

}  // namespace
