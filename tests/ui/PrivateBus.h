/*
 * Runs dbus-daemon in the foreground for the object's lifetime and keeps the bus address it prints
 * first. Address stays empty when the daemon doesn't start, or prints nothing, within five
 * seconds.
 */
#pragma once
// A private session bus of a test's own (dbus-daemon --session), gone with the object.
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace uitest {

class PrivateBus {
public:
    PrivateBus() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address"),
                               QStringLiteral("--nofork")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000)) return;
        QDeadlineTimer deadline(5000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired()) m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.terminate();
        // Terminate asks first; kill follows only if the daemon outlasts three seconds.
        if (!m_daemon.waitForFinished(3000)) m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const QString& Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

}  // namespace uitest
