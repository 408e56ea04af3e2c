/*
 * Checks the adaptor that puts the player on D-Bus through the MPRIS interfaces. The first test
 * covers its pure mappings between player states, play-list modes, track positions and their bus
 * strings. The second covers how it answers with no bus and no program. The third runs a full
 * round trip through a private dbus-daemon, where a second connection calls methods and reads and
 * writes properties while the test watches the engine and the play list. The bus tests create the
 * program singleton with a temporary home and a null audio output, then delete it and unset the
 * variable so later tests start fresh.
 */
#include "core/AppMessages.h"
#include "app/PrgAPI.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/MprisAdaptor.h"

#include "PrivateBus.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <memory>

using uitest::App;
using uitest::PrivateBus;

// MPRIS knows only three statuses, so Stalled reports as Playing and Closed reports as Stopped.
TEST(MprisAdaptor, MapsStatesModesAndIds) {
    struct StatusCase { int state; const char* status; };
    for (const StatusCase& c : {StatusCase{PS_Playing, "Playing"}, StatusCase{PS_Stalled, "Playing"},
                                StatusCase{PS_Paused, "Paused"}, StatusCase{PS_Stopped, "Stopped"},
                                StatusCase{PS_Closed, "Stopped"}})
        EXPECT_EQ(MprisAdaptor::PlaybackStatusOf(c.state), c.status) << c.state;

    // Only PLM_Loop reports a "Playlist" loop, and only PLM_Shuffle reports shuffle; Auto Continue
    // shows as neither.
    struct ModeCase { int mode; const char* loop; bool shuffle; };
    for (const ModeCase& c : {ModeCase{PLM_Normal, "None", false}, ModeCase{PLM_Shuffle, "None", true},
                              ModeCase{PLM_Loop, "Playlist", false}, ModeCase{PLM_AutoContinue, "None", false}}) {
        EXPECT_EQ(MprisAdaptor::LoopStatusOf(c.mode), c.loop) << c.mode;
        EXPECT_EQ(MprisAdaptor::ShuffleOf(c.mode), c.shuffle) << c.mode;
    }

    // "Playlist" turns any mode into Loop. "None" only undoes Loop (back to Normal) and leaves
    // Shuffle and Auto Continue alone. "Track" and unknown strings leave the mode unchanged.
    struct LoopRequest { int from; const char* status; int to; };
    for (const LoopRequest& c : {LoopRequest{PLM_Normal, "Playlist", PLM_Loop}, LoopRequest{PLM_Shuffle, "Playlist", PLM_Loop},
                                 LoopRequest{PLM_Loop, "None", PLM_Normal}, LoopRequest{PLM_Shuffle, "None", PLM_Shuffle},
                                 LoopRequest{PLM_AutoContinue, "None", PLM_AutoContinue},
                                 LoopRequest{PLM_Normal, "Track", PLM_Normal}, LoopRequest{PLM_Loop, "bogus", PLM_Loop}})
        EXPECT_EQ(MprisAdaptor::ModeForLoopStatus(c.from, c.status), c.to) << c.from << " " << c.status;

    // Turning shuffle on replaces any mode, even Loop; turning it off only turns Shuffle back into
    // Normal and leaves other modes as they are.
    EXPECT_EQ(MprisAdaptor::ModeForShuffle(PLM_Loop, true), PLM_Shuffle);
    EXPECT_EQ(MprisAdaptor::ModeForShuffle(PLM_Shuffle, false), PLM_Normal);
    EXPECT_EQ(MprisAdaptor::ModeForShuffle(PLM_AutoContinue, false), PLM_AutoContinue);

    // A negative position means no current track and maps to the no-track path; a position such as
    // 3 becomes a path ending in that number.
    EXPECT_EQ(MprisAdaptor::TrackIdOf(-1), MprisAdaptor::kNoTrack);
    EXPECT_EQ(MprisAdaptor::TrackIdOf(3), "/org/harmoria/track/3");
    // A local path becomes a file URL with the space encoded as %20 and '#' as %23; a string that
    // already has a scheme passes through unchanged.
    EXPECT_EQ(MprisAdaptor::UrlOf("/music/A b#1.ogg"), "file:///music/A%20b%231.ogg");
    EXPECT_EQ(MprisAdaptor::UrlOf("http://radio.example/stream"), "http://radio.example/stream");
}

TEST(MprisAdaptor, WithoutABusOrAPlayerNothingHappens) {
    App();
    // Empty raise and quit callbacks, and no PrgAPI instance is used by the adaptor here.
    MprisAdaptor mpris({}, {});
    // A socket path that does not exist gives a connection that is not connected, so Register must
    // return false instead of aborting.
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("mpris-none"));
    EXPECT_FALSE(mpris.Register(none)) << "only logged";
    // The named connection is removed so the name does not linger for later tests.
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-none"));
    // No PrgAPI and no player: every command is a no-op and the answers are the idle ones.
    mpris.PlayPause();
    mpris.Seek(1000000);
    mpris.SetVolume(0.5);
    EXPECT_EQ(mpris.PlaybackStatus(), "Stopped");
    EXPECT_FALSE(mpris.CanPlay());
    // Even with no track, Metadata still carries a trackid, set to the no-track path.
    EXPECT_EQ(mpris.Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), MprisAdaptor::kNoTrack);
}

namespace {

// The server and the client share one thread, so calls go out without blocking and the
// event loop runs until the answer is back (a blocking call would wait for itself).
class Remote {
public:
    Remote(QDBusConnection connection, const char* interface)
        : m_connection(std::move(connection)), m_interface(QString::fromLatin1(interface)) {}
    // Builds a call to the adaptor's fixed service name and object path on this interface, sends
    // it with a 5 s timeout, and pumps events in 20 ms slices. The 6 s deadline is longer than the
    // call's own timeout, so the reply or the timeout error normally arrives before the loop gives
    // up.
    QDBusMessage Call(const QString& method, const QVariantList& args = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(MprisAdaptor::kServiceName),
                                                              QString::fromLatin1(MprisAdaptor::kObjectPath),
                                                              m_interface, method);
        message.setArguments(args);
        QDBusPendingCall call = m_connection.asyncCall(message, 5000);
        QDeadlineTimer deadline(6000);
        while (!call.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return call.reply();
    }

private:
    QDBusConnection m_connection;
    QString m_interface;
};

// Shorthand so the tests read as Call(remote, method).
QDBusMessage Call(const Remote& remote, const QString& method, const QVariantList& args = {}) {
    return remote.Call(method, args);
}

// Asks Properties.Get for a property of the player interface. An error reply or an empty answer
// gives an invalid QVariant, which reads as empty or false, so the EXPECTs fail and the test does
// not crash.
QVariant Get(const Remote& props, const char* name) {
    const QDBusMessage reply = Call(props, QStringLiteral("Get"),
                                    {QString::fromLatin1(MprisAdaptor::kPlayerInterface), QString::fromLatin1(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The Properties interface takes the new value wrapped in a QDBusVariant. Success means a normal
// reply; the adaptor answers a refused Set with an error message.
bool Set(const Remote& props, const char* name, const QVariant& value) {
    const QDBusMessage reply =
        Call(props, QStringLiteral("Set"),
             {QString::fromLatin1(MprisAdaptor::kPlayerInterface), QString::fromLatin1(name),
              QVariant::fromValue(QDBusVariant(value))});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// A folder collection in the library (ID 0 when it cannot be stored).
CollectionRecord AddCollection(SQLManager& sql, const std::string& folder) {
    CollectionRecord collection;
    collection.name = "Music";
    collection.location = folder;
    collection.serial = 1;
    collection.type = 1;
    // The ID that callers check comes only from AddCollectionRecord; on failure it is forced to 0
    // so their ASSERT_GT stops the test.
    if (!sql.AddCollectionRecord(collection)) collection.ID = 0;
    return collection;
}

// Read over the bus, Metadata arrives as a QDBusArgument holding a string-to-variant dictionary
// that has to be streamed into a map. Read locally, it is already a map, so both shapes are
// handled.
QVariantMap MetadataOf(const QVariant& value) {
    QVariantMap map;
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> map;
    else map = value.toMap();
    return map;
}

}  // namespace

TEST(MprisAdaptor, DrivesThePlayerOverThePrivateBus) {
    App();
    PrivateBus bus;
    // PrivateBus starts its own daemon; an empty address means it did not start and nothing below
    // could run.
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    testsupport::TempDir home, media;
    ASSERT_TRUE(testsupport::MakeTone(media.file("one.ogg"), 440, 4.0));
    ASSERT_TRUE(testsupport::MakeTone(media.file("two.ogg"), 660, 3.0));
    // The null output lets the engine play the tones without a sound device; the variable has to
    // be set before the program creates its player.
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    // The home folder is set before Instance(), so the program starts with this lasttracks.m3u.
    // Each EXTINF line gives length and "Artist - Title", which the metadata checks below expect
    // back ("Band & Co" and "First").
    PrgAPI::SetHomeFolder(home.path());
    ASSERT_TRUE(testsupport::WriteFile(home.file("lasttracks.m3u"),
                                       "#EXTM3U\n#EXTINF:4,Band & Co - First\n" + media.file("one.ogg") +
                                           "\n#EXTINF:3,Solo - Second\n" + media.file("two.ogg") + "\n"));
    PrgAPI* api = PrgAPI::Instance();
    MediaPlayer* player = api->GetMediaPlayer();
    {
        int raised = 0, quit = 0;
        // The counters prove that Raise and Quit reach the callbacks given to the adaptor.
        MprisAdaptor mpris([&] { ++raised; }, [&] { ++quit; });
        // Two connections to the same daemon: the server owns the well-known name, and the client
        // calls through the daemon as a desktop would.
        QDBusConnection server = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("mpris-server"));
        QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("mpris-client"));
        ASSERT_TRUE(mpris.Register(server));
        {
            // A second adaptor cannot take the same well-known name. The inner scope destroys it
            // before any call goes out.
            MprisAdaptor second({}, {});
            EXPECT_FALSE(second.Register(client)) << "the name is taken: logged, not fatal";
        }

        const QString service = QString::fromLatin1(MprisAdaptor::kServiceName);
        const QString path = QString::fromLatin1(MprisAdaptor::kObjectPath);
        // The desktop's view of the object: both interfaces with their properties.
        QDBusInterface local(service, path, QStringLiteral("org.mpris.MediaPlayer2"), server);
        ASSERT_TRUE(local.isValid());
        EXPECT_EQ(local.property("Identity").toString(), "Harmoria");
        EXPECT_TRUE(local.property("CanRaise").toBool());
        QDBusInterface localPlayer(service, path, QString::fromLatin1(MprisAdaptor::kPlayerInterface), server);
        ASSERT_TRUE(localPlayer.isValid());
        EXPECT_TRUE(localPlayer.property("CanControl").toBool());
        EXPECT_EQ(localPlayer.property("Rate").toDouble(), 1.0);

        // Everything else goes through the daemon from another connection.
        const Remote root(client, "org.mpris.MediaPlayer2");
        const Remote control(client, MprisAdaptor::kPlayerInterface);
        const Remote props(client, "org.freedesktop.DBus.Properties");
        // Call waits for each reply, so the callbacks have run by the time the counters are
        // checked.
        Call(root, QStringLiteral("Raise"));
        Call(root, QStringLiteral("Quit"));
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(quit, 1);

        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Stopped");
        // Play from Stopped starts the first play-list entry.
        Call(control, QStringLiteral("Play"));
        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Playing");
        QVariantMap meta = MetadataOf(Get(props, "Metadata"));
        EXPECT_EQ(meta.value("xesam:title").toString(), "First");
        EXPECT_EQ(meta.value("xesam:artist").toStringList(), QStringList{"Band & Co"});
        EXPECT_EQ(meta.value("xesam:url").toString(),
                  QUrl::fromLocalFile(QString::fromStdString(media.file("one.ogg"))).toString());
        // mpris:length is in microseconds, so dividing by 1e6 gives the 4 s length of the first
        // tone.
        EXPECT_NEAR(meta.value("mpris:length").toLongLong() / 1e6, 4.0, 0.1);
        const QString firstId = meta.value("mpris:trackid").value<QDBusObjectPath>().path();
        // The track id is built from play-list position 0, and SetPosition below needs exactly
        // this path.
        EXPECT_EQ(firstId, MprisAdaptor::TrackIdOf(0));
        EXPECT_TRUE(Get(props, "CanGoNext").toBool());
        // At position 0 there is nothing before, so CanGoPrevious is false.
        EXPECT_FALSE(Get(props, "CanGoPrevious").toBool());

        // The desktop's Pause only pauses; PlayPause toggles.
        Call(control, QStringLiteral("Pause"));
        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Paused");
        Call(control, QStringLiteral("Pause"));
        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Paused");
        Call(control, QStringLiteral("PlayPause"));
        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Playing");

        // Volume 0.0–1.0 on the bus, 0–100 in the engine; out-of-range values are clamped.
        ASSERT_TRUE(Set(props, "Volume", 0.25));
        EXPECT_EQ(player->GetEngine()->GetVolume(), 25);
        EXPECT_DOUBLE_EQ(Get(props, "Volume").toDouble(), 0.25);
        ASSERT_TRUE(Set(props, "Volume", 7.0));
        EXPECT_EQ(player->GetEngine()->GetVolume(), 100);

        // Position in microseconds; SetPosition needs the current track's id.
        Call(control, QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(firstId)), qlonglong(2000000)});
        EXPECT_NEAR(player->GetEngine()->GetMediaPos(), 2.0, 0.2);
        Call(control, QStringLiteral("Seek"), {qlonglong(-1500000)});
        EXPECT_NEAR(Get(props, "Position").toLongLong() / 1e6, 0.5, 0.2);
        // TrackIdOf(1) is not the current track, so this SetPosition is dropped and the position
        // stays at 0.5 s.
        Call(control, QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(MprisAdaptor::TrackIdOf(1))), qlonglong(3000000)});
        EXPECT_NEAR(player->GetEngine()->GetMediaPos(), 0.5, 0.2) << "a stale track id is ignored";
        // -9 s from 0.5 s would go below zero; the position stops at 0.
        Call(control, QStringLiteral("Seek"), {qlonglong(-9000000)});
        EXPECT_NEAR(player->GetEngine()->GetMediaPos(), 0.0, 0.2) << "never before the start";

        // A seek past the end goes on to the next track.
        Call(control, QStringLiteral("Seek"), {qlonglong(60000000)});
        meta = MetadataOf(Get(props, "Metadata"));
        EXPECT_EQ(meta.value("xesam:title").toString(), "Second");
        EXPECT_EQ(player->GetPlayList()->GetPos(), 1);
        ASSERT_EQ(player->GetPlayList()->GetMode(), PLM_AutoContinue) << "the default mode";
        EXPECT_TRUE(Get(props, "CanGoNext").toBool()) << "Auto Continue goes on from the library, as CanPlay says";
        // In Normal mode at the last entry there is no next, unlike Auto Continue just above.
        player->GetPlayList()->SetMode(PLM_Normal);
        EXPECT_FALSE(Get(props, "CanGoNext").toBool()) << "the end of a normal list";
        Call(control, QStringLiteral("Previous"));
        EXPECT_EQ(player->GetPlayList()->GetPos(), 0);
        Call(control, QStringLiteral("Next"));
        EXPECT_EQ(player->GetPlayList()->GetPos(), 1);

        // Play-list modes.
        ASSERT_TRUE(Set(props, "LoopStatus", QStringLiteral("Playlist")));
        EXPECT_EQ(player->GetPlayList()->GetMode(), PLM_Loop);
        EXPECT_TRUE(Get(props, "CanGoNext").toBool()) << "a loop wraps around";
        ASSERT_TRUE(Set(props, "Shuffle", true));
        EXPECT_EQ(player->GetPlayList()->GetMode(), PLM_Shuffle);
        // Shuffle and Loop are one mode, so turning shuffle on ends the loop.
        EXPECT_EQ(Get(props, "LoopStatus").toString(), "None");
        ASSERT_TRUE(Set(props, "Shuffle", false));
        EXPECT_EQ(player->GetPlayList()->GetMode(), PLM_Normal);

        // Auto Continue at the list's end can always go on, and asking must not draw the
        // track: the desktop reads CanGoNext after every change.
        {
            // A library track gives Auto Continue something it could draw. Asking CanGoNext must
            // answer true without appending a track, so the count stays at the two entries from
            // the m3u.
            SQLManager* sql = api->GetSQLManager();
            const CollectionRecord collection = AddCollection(*sql, media.path());
            ASSERT_GT(collection.ID, 0);
            TagInfo tag;
            tag.Title = "Drawn";
            tag.ValidFields = TIF_Title;
            ASSERT_GT(sql->AddNewTrackFromTagInfo(collection.ID, media.file("two.ogg"), tag), 0);
            player->GetPlayList()->SetMode(PLM_AutoContinue);
            EXPECT_TRUE(Get(props, "CanGoNext").toBool());
            EXPECT_EQ(player->GetPlayList()->GetCount(), 2);
            player->GetPlayList()->SetMode(PLM_Normal);
        }

        Call(control, QStringLiteral("Stop"));
        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Stopped");

        // What changed since the desktop last heard is sent once as PropertiesChanged.
        mpris.EmitChanges();
        player->Start();
        const QVariantMap changed = mpris.EmitChanges();
        EXPECT_EQ(changed.value("PlaybackStatus").toString(), "Playing");
        EXPECT_FALSE(changed.contains("Volume"));
        EXPECT_TRUE(mpris.EmitChanges().isEmpty());

        // ... and it reaches the bus: a volume change from the program arrives as a signal.
        QEventLoop wait;
        ASSERT_TRUE(client.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"), &wait, SLOT(quit())));
        QTimer::singleShot(5000, &wait, [&wait] { wait.exit(1); });
        player->GetEngine()->SetVolume(40);
        // The adaptor learns of the volume change through this application message, not by polling
        // the engine.
        api->SendMessage(AMSG_VolumeChanged, 0, 0);
        EXPECT_EQ(wait.exec(), 0) << "no PropertiesChanged signal";

        // A seek anywhere in the program is announced with Seeked.
        QEventLoop seeked;
        ASSERT_TRUE(client.connect(service, path, QString::fromLatin1(MprisAdaptor::kPlayerInterface),
                                   QStringLiteral("Seeked"), &seeked, SLOT(quit())));
        QTimer::singleShot(5000, &seeked, [&seeked] { seeked.exit(1); });
        // The position is changed in the engine directly, and AMSG_PositionChanged is what makes
        // the adaptor emit Seeked.
        player->GetEngine()->SetMediaPos(1.0);
        api->SendMessage(AMSG_PositionChanged, 0, 0);
        EXPECT_EQ(seeked.exec(), 0) << "no Seeked signal";

        // A file link opens and plays the file.
        const QString second = QUrl::fromLocalFile(QString::fromStdString(media.file("two.ogg"))).toString();
        // OpenUri takes a file URL and must load and start that file.
        Call(control, QStringLiteral("OpenUri"), {second});
        EXPECT_EQ(player->GetEngine()->GetLocation(), media.file("two.ogg"));
        EXPECT_EQ(Get(props, "PlaybackStatus").toString(), "Playing");

        // The player is stopped while the adaptor still exists. After the scope, both connections
        // are dropped by name, the program is deleted and the output variable is unset.
        player->Stop();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST(MprisAdaptor, MetadataCarriesTheAlbumPictureOfALibraryTrack) {
    App();
    testsupport::TempDir home, media;
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    // The track must come from the library with album and artist tags, because the picture is
    // looked up by album and artist.
    const CollectionRecord collection = AddCollection(*sql, media.path());
    ASSERT_GT(collection.ID, 0);
    ASSERT_TRUE(testsupport::MakeTone(media.file("song.ogg"), 440, 1.0));
    TagInfo tag;
    tag.Artist = "Band";
    tag.Title = "Song";
    tag.Album = "Record";
    tag.ValidFields = TIF_Artist | TIF_Title | TIF_Album;
    const int id = sql->AddNewTrackFromTagInfo(collection.ID, media.file("song.ogg"), tag);
    ASSERT_GT(id, 0);
    FullTrackRecordSP track;
    ASSERT_TRUE(sql->GetFullTrackRecord(id, track));
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    // Entry 0 becomes current, so the adaptor's Metadata describes this library track.
    ASSERT_TRUE(list->InsertFullTrack(track, 0));
    list->SetPos(0);
    {
        MprisAdaptor mpris({}, {});
        QVariantMap meta = mpris.Metadata();
        EXPECT_EQ(meta.value("xesam:album").toString(), "Record");
        // With no picture known, the artUrl key is left out entirely rather than sent empty.
        EXPECT_FALSE(meta.contains("mpris:artUrl")) << "no picture known yet";

        // A file name with a space checks that artUrl goes through UrlOf's encoding.
        const std::string picture = media.file("cover art.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(picture)));
        LocalPictureManager* pictures = api->GetLocalPictureManager();
        ASSERT_NE(pictures, nullptr);
        // Once a main picture is registered for this album and artist, the next Metadata read
        // returns it as a file URL.
        pictures->SetMainAlbumPicture(FullAlbumRecord{track->album, track->artist}, picture);
        meta = mpris.Metadata();
        EXPECT_EQ(meta.value("mpris:artUrl").toString(), MprisAdaptor::UrlOf(picture));
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}
