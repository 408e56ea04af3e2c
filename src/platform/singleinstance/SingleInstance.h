#pragma once
// One running program per user and home folder. The first instance listens on a local
// socket in $XDG_RUNTIME_DIR (a private folder under /tmp when that is unset); a second
// start finds it, hands over its arguments one record each followed by an empty record
// and exits. Only processes of the same user may connect.
//
// Wire format of a record: 4-byte little-endian length, then that many bytes of UTF-8.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key separates instances (the home folder): one socket per user and key.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Full path of the socket for this key.
    QString SocketPath() const { return m_socketPath; }

    // True when another instance already listens (this one should hand over and quit).
    bool IsAnotherRunning(int timeoutMs = 1000) const;
    // Becomes the first instance; false when the socket cannot be made.
    bool Listen();
    // Sends the records and the end record to the running instance; false when there is
    // none or the hand-over failed.
    bool SendArguments(const QStringList& args, int timeoutMs = 3000) const;

    static constexpr quint32 kMaxRecordBytes = 1u << 20;

signals:
    // One record: hasData false is the end record of a hand-over.
    void recordReceived(const QString& text, bool hasData);
    // A second start handed over its arguments, or none (the window should come to the
    // front); sent after the hand-over's end record.
    void activated();

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_buffers;
};
