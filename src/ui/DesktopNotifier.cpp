/*
 * Sends a desktop notification for each new track through the freedesktop notification service,
 * built from the player's playing item. OnMessage hears the track-start message from the program's
 * bus and calls NotifyPlaying when the setting is on. NotifyPlaying builds the content, and Send
 * makes an asynchronous Notify call. Only one call is out at a time: a track that starts meanwhile
 * sets a flag and is sent after the answer. Each answer's id goes with the next call, so the
 * service replaces the earlier bubble.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "app/PrgAPI.h"
#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "info/LocalPictureManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"

bool DesktopNotifier::IsEnabled(AppSettings* settings) {
    int on = 0;
    // Without settings, or without the key, the default 0 is kept and the option reads as off.
    if (settings) settings->ReadInt(kSection, kKey, on, 0);
    return on != 0;
}

void DesktopNotifier::SetEnabled(AppSettings* settings, bool on) {
    if (settings) settings->WriteInt(kSection, kKey, on ? 1 : 0);
}

DesktopNotifier::Content DesktopNotifier::ContentFor(MediaPlayer* player) {
    Content c;
    MediaPlayList* list = player ? player->GetPlayList() : nullptr;
    const int pos = list ? list->GetPos() : -1;
    if (pos < 0) return c;
    const QString location = QString::fromStdString(list->GetLocation(pos));
    c.summary = QString::fromStdString(list->GetItemText(PLT_Title, pos));
    // The title falls back to the file's name without its last suffix (a.b.mp3 gives a.b), and
    // then to the whole location, so a playing item always gives a non-empty summary unless its
    // location is empty too.
    if (c.summary.isEmpty()) c.summary = QFileInfo(location).completeBaseName();
    if (c.summary.isEmpty()) c.summary = location;
    QStringList lines;
    for (int kind : {PLT_Artist, PLT_Album}) {
        const QString text = QString::fromStdString(list->GetItemText(kind, pos));
        // Tags are the files' own text: never markup to the service.
        if (!text.isEmpty()) lines << text.toHtmlEscaped();
    }
    // Artist first and then album, one per line; an empty tag leaves no line, so with neither tag
    // the body is empty.
    c.body = lines.join(QLatin1Char('\n'));
    const FullTrackRecordSP track = list->GetFullTrack(pos);
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // A picture is looked for only when the track has an album ID above 0 and the program's API
    // exists, and it is used only when the returned path names an existing file.
    if (track && track->album.ID > 0 && api)
        if (LocalPictureManager* pictures = api->GetLocalPictureManager()) {
            const QString art =
                QString::fromStdString(pictures->GetMainAlbumPicture(FullAlbumRecord{track->album, track->artist}));
            if (!art.isEmpty() && QFileInfo(art).isFile()) c.picture = art;
        }
    return c;
}

DesktopNotifier::DesktopNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->RegisterReceiver(this);
}

DesktopNotifier::~DesktopNotifier() {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->UnregisterReceiver(this);
}

void DesktopNotifier::OnMessage(int msg, std::intptr_t, std::intptr_t) {
    if (msg != AMSG_NewTrackStarted) return;
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (api && IsEnabled(api->GetAppSettings())) NotifyPlaying();
}

bool DesktopNotifier::NotifyPlaying() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const Content content = ContentFor(api && api->HasMediaPlayer() ? api->GetMediaPlayer() : nullptr);
    // The content is built before the waiting check, so nothing to say returns false even while a
    // call is out.
    if (content.summary.isEmpty() || !m_connection.isConnected()) return false;
    if (m_waiting) {
        // When the answer comes, NotifyPlaying runs again and reads whatever is playing then, so
        // several tracks that start during one wait give a single notification.
        m_again = true;
        return true;
    }
    Send(content);
    return true;
}

void DesktopNotifier::Send(const Content& content) {
    QVariantMap hints;
    if (!content.picture.isEmpty()) hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(content.picture).toString());
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("harmoria"));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // These are Notify's arguments in the specification's order: app name, id to replace (0 asks
    // for a new one), icon, summary, body, no actions, hints, and an expiry of -1 for the server's
    // default.
    call << QStringLiteral("Harmoria") << m_id << QStringLiteral("harmoria") << content.summary << content.body
         << QStringList() << hints << int(-1);
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is deleted later rather than here, because it is still emitting this signal.
        w->deleteLater();
        // This is cleared before the resend below, so that NotifyPlaying sends at once instead of
        // queuing again.
        m_waiting = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // No notification service on this desktop: logged, the player goes on.
            TRACE("@1 DesktopNotifier::Send. %s\r\n", reply.error().message().toUtf8().constData());
        } else {
            // The next Notify passes this id, so the service replaces this bubble instead of
            // adding another.
            m_id = reply.value();
        }
        if (m_again) {
            m_again = false;
            NotifyPlaying();
        }
    });
}
