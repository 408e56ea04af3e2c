/*
 * Publishes the player on the desktop's MPRIS2 bus interface and translates between the two sides.
 * The two adaptors made in the constructor forward every D-Bus call and property read to the
 * methods here. Those methods look up the player afresh each time, so each one copes with there
 * being no player. Changes travel the other way through OnMessage. The player's bus messages
 * trigger EmitChanges, which diffs a snapshot of the properties against the last one sent and
 * signals only the differences. Register must run before anything reaches the desktop; until then
 * EmitChanges only updates its baseline.
 */
#include "ui/MprisAdaptor.h"

#include <algorithm>
#include <cmath>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QUrl>

#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "app/PrgAPI.h"
#include "info/LocalPictureManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/MprisPlayerAdaptor.h"
#include "ui/MprisRootAdaptor.h"

namespace {
// The engine counts in seconds as double, MPRIS in integer microseconds; every conversion goes
// through this factor.
constexpr double kMicro = 1000000.0;
}

// Both adaptors are QObject children of this object, so they are deleted with it, and
// ExportAdaptors in Register finds them. Joining the program's receivers is what lets OnMessage
// hear the player.
MprisAdaptor::MprisAdaptor(std::function<void()> raise, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_raise(std::move(raise)), m_quit(std::move(quit)) {
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->RegisterReceiver(this);
}

// Undoes Register in reverse order: the bus name is released before the object it points at. Each
// step runs only if Register got that far.
MprisAdaptor::~MprisAdaptor() {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->UnregisterReceiver(this);
    if (m_nameOwned) m_connection.unregisterService(QString::fromLatin1(kServiceName));
    if (m_registered) m_connection.unregisterObject(QString::fromLatin1(kObjectPath));
}

// The object is registered before the name, so the name never leads to a path with no object
// behind it. If the name is taken, the object stays registered and m_registered stays true; the
// destructor removes it. The snapshot taken at the end becomes the baseline, so the first
// EmitChanges after this sends only real changes.
bool MprisAdaptor::Register(QDBusConnection connection) {
    if (!connection.isConnected()) {
        TRACE("@1 MprisAdaptor::Register. No session bus: %s\r\n",
              connection.lastError().message().toUtf8().constData());
        return false;
    }
    m_connection = connection;
    m_registered = m_connection.registerObject(QString::fromLatin1(kObjectPath), this,
                                               QDBusConnection::ExportAdaptors);
    if (!m_registered) {
        TRACE("@1 MprisAdaptor::Register. Cannot register the object\r\n");
        return false;
    }
    m_nameOwned = m_connection.registerService(QString::fromLatin1(kServiceName));
    if (!m_nameOwned) {
        TRACE("@1 MprisAdaptor::Register. Cannot own the name: %s\r\n",
              m_connection.lastError().message().toUtf8().constData());
        return false;
    }
    m_lastSent = Snapshot();
    TRACE("@2 MprisAdaptor::Register. Registered\r\n");
    return true;
}

// A position jump goes out as the Seeked signal and not as a property change, because Snapshot
// leaves Position out. Every other listed message triggers a full diff; messages not listed are
// ignored.
void MprisAdaptor::OnMessage(int msg, std::intptr_t, std::intptr_t) {
    switch (msg) {
        case AMSG_PositionChanged:
            emit seeked(Position());
            break;
        case AMSG_PlayStateChanged:
        case AMSG_NewTrackStarted:
        case AMSG_PlayListChanged:
        case AMSG_VolumeChanged:
        case AMSG_PlayerSettingsChanged:
            EmitChanges();
            break;
        default: break;
    }
}

QVariantMap MprisAdaptor::Snapshot() {
    // Position is left out: the desktop follows it by the Seeked signal and by reading.
    return {{"PlaybackStatus", PlaybackStatus()}, {"LoopStatus", LoopStatus()},
            {"Shuffle", Shuffle()},               {"Metadata", Metadata()},
            {"Volume", Volume()},                 {"CanGoNext", CanGoNext()},
            {"CanGoPrevious", CanGoPrevious()},   {"CanPlay", CanPlay()},
            {"CanPause", CanPause()},             {"CanSeek", CanSeek()}};
}

// Equality is QVariant comparison, and a key missing from m_lastSent reads as an invalid QVariant,
// so it always counts as changed. Example: if only the play state went from paused to playing,
// changed holds just {"PlaybackStatus": "Playing"}. The baseline is updated even when
// unregistered, so nothing queued is replayed after a later Register.
QVariantMap MprisAdaptor::EmitChanges() {
    const QVariantMap now = Snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_lastSent.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    m_lastSent = now;
    if (!changed.isEmpty() && m_registered) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The arguments are the interface name, the changed values, and an empty list of
        // properties invalidated without a value.
        signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
        m_connection.send(signal);
    }
    return changed;
}

// Any state not listed, including PS_Closed, reads as "Stopped".
QString MprisAdaptor::PlaybackStatusOf(int playState) {
    switch (playState) {
        case PS_Playing:
        case PS_Stalled: return QStringLiteral("Playing");  // waiting for data still counts as playing
        case PS_Paused: return QStringLiteral("Paused");
        default: return QStringLiteral("Stopped");
    }
}

QString MprisAdaptor::LoopStatusOf(int playListMode) {
    return playListMode == PLM_Loop ? QStringLiteral("Playlist") : QStringLiteral("None");
}

bool MprisAdaptor::ShuffleOf(int playListMode) { return playListMode == PLM_Shuffle; }

// Only "Playlist" and "None" act. "None" clears PLM_Loop but leaves PLM_Shuffle or
// PLM_AutoContinue as they are. Any other text, such as "Track", returns the mode unchanged, so
// the caller sends nothing.
int MprisAdaptor::ModeForLoopStatus(int playListMode, const QString& loopStatus) {
    if (loopStatus == QLatin1String("Playlist")) return PLM_Loop;
    if (loopStatus == QLatin1String("None") && playListMode == PLM_Loop) return PLM_Normal;
    return playListMode;
}

// Turning shuffle off only leaves PLM_Shuffle. From PLM_Loop, false returns PLM_Loop, so loop
// survives a shuffle-off request.
int MprisAdaptor::ModeForShuffle(int playListMode, bool shuffle) {
    if (shuffle) return PLM_Shuffle;
    return playListMode == PLM_Shuffle ? PLM_Normal : playListMode;
}

// The id is built from the play-list index alone. For example, index 3 gives
// "/org/harmoria/track/3". SetPosition compares against this same text.
QString MprisAdaptor::TrackIdOf(int playListIndex) {
    if (playListIndex < 0) return QString::fromLatin1(kNoTrack);
    return QStringLiteral("/org/harmoria/track/%1").arg(playListIndex);
}

QString MprisAdaptor::UrlOf(const std::string& location) {
    const QString text = QString::fromStdString(location);
    if (text.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(text).toString(QUrl::FullyEncoded);
    return text;  // already a link (web streams)
}

// Returns null before the program object or its player exist; every caller checks for this.
MediaPlayer* MprisAdaptor::Player() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api || !api->HasMediaPlayer()) return nullptr;
    return api->GetMediaPlayer();
}

// Goes through the program's message bus, so the other windows hear of the change as well as
// OnMessage here.
void MprisAdaptor::Send(int msg) {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->SendMessage(msg, 0, 0);
}

void MprisAdaptor::Raise() {
    if (m_raise) m_raise();
}

void MprisAdaptor::Quit() {
    if (m_quit) m_quit();
}

void MprisAdaptor::Next() {
    if (MediaPlayer* p = Player()) p->Next();
}

void MprisAdaptor::Previous() {
    if (MediaPlayer* p = Player()) p->Previous();
}

void MprisAdaptor::Pause() {
    MediaPlayer* p = Player();
    // The player's Pause toggles; the desktop's Pause only ever pauses.
    if (p && p->GetEngine() && p->GetEngine()->GetPlayState() == PS_Playing) p->Pause();
}

// Paused, stopped and stalled all lead to Start; only PS_Playing pauses.
void MprisAdaptor::PlayPause() {
    MediaPlayer* p = Player();
    if (!p) return;
    if (p->GetEngine() && p->GetEngine()->GetPlayState() == PS_Playing) p->Pause();
    else p->Start();
}

void MprisAdaptor::Stop() {
    if (MediaPlayer* p = Player()) p->Stop();
}

void MprisAdaptor::Play() {
    if (MediaPlayer* p = Player()) p->Start();
}

// Streams with no known length cannot seek. Example: at 10 s, an offset of -15000000 µs gives
// max(0, -5) = 0. With a length of 200 s, an offset of +300 s jumps to the next track instead.
void MprisAdaptor::Seek(qlonglong offsetUs) {
    MediaPlayer* p = Player();
    MediaPlayerEngine* e = p ? p->GetEngine() : nullptr;
    if (!e || e->GetMediaLength() <= 0) return;
    const double target = std::max(0.0, e->GetMediaPos() + static_cast<double>(offsetUs) / kMicro);
    if (target > e->GetMediaLength()) {
        p->Next();  // past the end: as if the track had ended
        return;
    }
    e->SetMediaPos(target);
    // OnMessage answers this message with the seeked signal.
    Send(AMSG_PositionChanged);
}

// Unlike Seek, nothing is clamped here. For example, with a 200 s track, 90000000 µs moves to 90
// s, and 250000000 µs is dropped.
void MprisAdaptor::SetPosition(const QString& trackId, qlonglong positionUs) {
    MediaPlayer* p = Player();
    MediaPlayerEngine* e = p ? p->GetEngine() : nullptr;
    MediaPlayList* list = p ? p->GetPlayList() : nullptr;
    // A stale track id (the track changed meanwhile) or a position outside it is ignored.
    if (!e || !list || list->GetPos() < 0 || trackId != TrackIdOf(list->GetPos())) return;
    const double target = static_cast<double>(positionUs) / kMicro;
    if (positionUs < 0 || target > e->GetMediaLength()) return;
    e->SetMediaPos(target);
    Send(AMSG_PositionChanged);
}

void MprisAdaptor::OpenUri(const QString& uri) {
    MediaPlayer* p = Player();
    if (!p || uri.isEmpty()) return;
    const QUrl url(uri);
    p->Play(url.isLocalFile() ? url.toLocalFile().toStdString() : uri.toStdString());
}

QString MprisAdaptor::PlaybackStatus() {
    MediaPlayer* p = Player();
    // With no player or engine the state counts as PS_Closed, that is "Stopped".
    return PlaybackStatusOf(p && p->GetEngine() ? p->GetEngine()->GetPlayState() : PS_Closed);
}

QString MprisAdaptor::LoopStatus() {
    MediaPlayer* p = Player();
    return LoopStatusOf(p && p->GetPlayList() ? p->GetPlayList()->GetMode() : PLM_Normal);
}

// The message is sent only when the mode really changes, so repeating the current status makes no
// traffic.
void MprisAdaptor::SetLoopStatus(const QString& status) {
    MediaPlayer* p = Player();
    MediaPlayList* list = p ? p->GetPlayList() : nullptr;
    if (!list) return;
    const int mode = ModeForLoopStatus(list->GetMode(), status);
    if (mode == list->GetMode()) return;
    list->SetMode(mode);
    Send(AMSG_PlayerSettingsChanged);
}

bool MprisAdaptor::Shuffle() {
    MediaPlayer* p = Player();
    return ShuffleOf(p && p->GetPlayList() ? p->GetPlayList()->GetMode() : PLM_Normal);
}

void MprisAdaptor::SetShuffle(bool shuffle) {
    MediaPlayer* p = Player();
    MediaPlayList* list = p ? p->GetPlayList() : nullptr;
    if (!list) return;
    const int mode = ModeForShuffle(list->GetMode(), shuffle);
    if (mode == list->GetMode()) return;
    list->SetMode(mode);
    Send(AMSG_PlayerSettingsChanged);
}

// "mpris:trackid" is always present. With no current item (pos -1) it is the NoTrack path and the
// only key. Empty tags are left out.
QVariantMap MprisAdaptor::Metadata() {
    MediaPlayer* p = Player();
    MediaPlayList* list = p ? p->GetPlayList() : nullptr;
    const int pos = list ? list->GetPos() : -1;
    QVariantMap meta;
    meta.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackIdOf(pos))));
    if (pos < 0) return meta;
    const std::string location = list->GetLocation(pos);
    const QString title = QString::fromStdString(list->GetItemText(PLT_Title, pos));
    const QString artist = QString::fromStdString(list->GetItemText(PLT_Artist, pos));
    const QString album = QString::fromStdString(list->GetItemText(PLT_Album, pos));
    if (!title.isEmpty()) meta.insert(QStringLiteral("xesam:title"), title);
    if (!artist.isEmpty()) meta.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    if (!album.isEmpty()) meta.insert(QStringLiteral("xesam:album"), album);
    // The engine knows the open medium's length exactly; the list's figure is whole seconds.
    double seconds = list->GetItemNumber(PLN_Duration, pos);
    MediaPlayerEngine* e = p->GetEngine();
    // The engine's length is used only when it has this very location open. Otherwise the figure
    // would belong to another track.
    if (e && e->GetLocation() == location && e->GetMediaLength() > 0) seconds = e->GetMediaLength();
    // For example, 215.4 s becomes 215400000 µs. Zero or an unknown length leaves the key out.
    if (seconds > 0) meta.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(std::llround(seconds * kMicro)));
    if (!location.empty()) meta.insert(QStringLiteral("xesam:url"), UrlOf(location));
    // A library track's album picture, when one is known (the picture manager caches it).
    const FullTrackRecordSP track = list->GetFullTrack(pos);
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // The picture is looked up only for tracks with a positive album ID, so tracks without one get
    // no "mpris:artUrl".
    if (track && track->album.ID > 0 && api)
        if (LocalPictureManager* pictures = api->GetLocalPictureManager()) {
            const std::string art = pictures->GetMainAlbumPicture(FullAlbumRecord{track->album, track->artist});
            if (!art.empty()) meta.insert(QStringLiteral("mpris:artUrl"), UrlOf(art));
        }
    return meta;
}

// The engine's volume runs 0..100 and MPRIS uses 0..1. For example, 75 gives 0.75.
double MprisAdaptor::Volume() {
    MediaPlayer* p = Player();
    return p && p->GetEngine() ? p->GetEngine()->GetVolume() / 100.0 : 0.0;
}

// For example, 1.5 is clamped to 1 and becomes 100, and 0.333 becomes 33. NaN is ignored because
// it would survive the clamp.
void MprisAdaptor::SetVolume(double volume) {
    MediaPlayer* p = Player();
    if (!p || !p->GetEngine() || std::isnan(volume)) return;
    p->GetEngine()->SetVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0)));
    Send(AMSG_VolumeChanged);
}

qlonglong MprisAdaptor::Position() {
    MediaPlayer* p = Player();
    if (!p || !p->GetEngine()) return 0;
    // A negative engine position reads as 0.
    return static_cast<qlonglong>(std::llround(std::max(0.0, p->GetEngine()->GetMediaPos()) * kMicro));
}

// For the other modes the answer comes from the list's own next-index rule applied to the current
// position.
bool MprisAdaptor::CanGoNext() {
    MediaPlayer* p = Player();
    MediaPlayList* list = p ? p->GetPlayList() : nullptr;
    if (!list) return false;
    // Auto Continue draws its next track from the library when it is needed; asking here
    // must not draw (and append) one.
    if (list->GetMode() == PLM_AutoContinue) return true;
    return list->GetNextIndex(list->GetPos()) >= 0;
}

bool MprisAdaptor::CanGoPrevious() {
    MediaPlayer* p = Player();
    MediaPlayList* list = p ? p->GetPlayList() : nullptr;
    // The current position may be -1; GetPrevIndex decides what that yields.
    return list && list->GetPrevIndex(list->GetPos()) >= 0;
}

// PLM_AutoContinue can play from an empty list, so it counts as playable.
bool MprisAdaptor::CanPlay() {
    MediaPlayer* p = Player();
    return p && p->GetEngine() && p->GetPlayList() &&
           (p->GetPlayList()->GetCount() > 0 || p->GetPlayList()->GetMode() == PLM_AutoContinue);
}

// Pause is offered exactly when play is.
bool MprisAdaptor::CanPause() { return CanPlay(); }

bool MprisAdaptor::CanSeek() {
    MediaPlayer* p = Player();
    // Streams of unknown length (0 or less) are reported as not seekable, which matches what Seek
    // refuses.
    return p && p->GetEngine() && p->GetEngine()->GetMediaLength() > 0;
}
