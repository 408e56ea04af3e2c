#pragma once
// The desktop's remote control of the player: the MPRIS2 object on the session bus, so
// media keys, panels and command-line tools reach the player as the window messages do.
// This object is the one registered at "/org/mpris/MediaPlayer2"; its two adaptors
// (MprisRootAdaptor, MprisPlayerAdaptor) carry the two interfaces and ask it for the
// answers. Everything runs on the user-interface thread; without a player (before the
// main window made it) every command does nothing.
#include <functional>
#include <string>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/Receiver.h"

class MediaPlayer;

class MprisAdaptor : public QObject, public Receiver {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.harmoria";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    // raise brings the main window to the front, quit starts the normal shut-down.
    MprisAdaptor(std::function<void()> raise, std::function<void()> quit, QObject* parent = nullptr);
    ~MprisAdaptor() override;

    // Registers the object and the name on the connection; a missing bus or a taken name
    // is only logged (a bare console has no session bus). True when both succeeded.
    bool Register(QDBusConnection connection = QDBusConnection::sessionBus());

    // Listens to the program's bus: sends PropertiesChanged for what changed.
    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;

    // Compares the player's properties with what the desktop last heard, sends one
    // PropertiesChanged with the changed ones (when registered) and returns them.
    QVariantMap EmitChanges();

    // The mappings between the player and the interface's values.
    static QString PlaybackStatusOf(int playState);
    static QString LoopStatusOf(int playListMode);
    static bool ShuffleOf(int playListMode);
    // The play-list mode after the desktop asked for a loop status or shuffle; the mode
    // given when the request does not apply (a single-track loop is not offered).
    static int ModeForLoopStatus(int playListMode, const QString& loopStatus);
    static int ModeForShuffle(int playListMode, bool shuffle);
    static QString TrackIdOf(int playListIndex);
    static QString UrlOf(const std::string& location);

    // The remote-control operations (called by the adaptors).
    void Raise();
    void Quit();
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QString& trackId, qlonglong positionUs);
    void OpenUri(const QString& uri);

    QString PlaybackStatus();
    QString LoopStatus();
    void SetLoopStatus(const QString& status);
    bool Shuffle();
    void SetShuffle(bool shuffle);
    QVariantMap Metadata();
    double Volume();
    void SetVolume(double volume);
    qlonglong Position();
    bool CanGoNext();
    bool CanGoPrevious();
    bool CanPlay();
    bool CanPause();
    bool CanSeek();
    bool CanControl() const { return true; }

signals:
    // The position jumped (a seek from here or from elsewhere in the program), µs.
    void seeked(qlonglong positionUs);

private:
    static MediaPlayer* Player();
    static void Send(int msg);
    QVariantMap Snapshot();

    std::function<void()> m_raise;
    std::function<void()> m_quit;
    QDBusConnection m_connection {QString()};
    bool m_registered = false;
    bool m_nameOwned = false;
    QVariantMap m_lastSent;
};
