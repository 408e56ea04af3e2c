#pragma once
// The desktop notification of a new track: title, artist and album, with the album's
// picture, through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Each new track replaces the notification of the one before, so
// skipping through a play list leaves one bubble, not a stack. Off unless the user turned
// it on ("General"/"Desktop Notifications"). All of the program's D-Bus notification code
// lives here; calls never wait for the service, so a slow or missing one cannot stall the
// user interface.
#include <string>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "core/Receiver.h"

class AppSettings;
class MediaPlayer;

class DesktopNotifier : public QObject, public Receiver {
public:
    static constexpr const char* kSection = "General";
    static constexpr const char* kKey = "Desktop Notifications";
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    // What one notification says.
    struct Content {
        QString summary;  // the title (plain text)
        QString body;     // artist and album, escaped: servers read the body as markup
        QString picture;  // the album picture's file, empty when none is known
        bool operator==(const Content&) const = default;
    };

    static bool IsEnabled(AppSettings* settings);
    static void SetEnabled(AppSettings* settings, bool on);
    // The playing item of the player's list; nothing (empty summary) without one.
    static Content ContentFor(MediaPlayer* player);

    // Registers with the program's bus when it exists.
    explicit DesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // A new track started: notify when the option is on.
    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;
    // Sends the playing item's notification now (the option is not asked). False when there
    // is nothing to say or no bus.
    bool NotifyPlaying();
    // The id the service gave the last notification (0 before its answer).
    uint LastId() const { return m_id; }
    // A call is out and not answered yet.
    bool IsWaiting() const { return m_waiting; }

private:
    void Send(const Content& content);

    QDBusConnection m_connection;
    uint m_id = 0;
    // One call at a time: a track that starts while the service has not answered yet is
    // sent after the answer, so it can name the notification it replaces.
    bool m_waiting = false;
    bool m_again = false;
};
