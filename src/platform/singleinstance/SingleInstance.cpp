/*
 * Lets one process per user and key own a local socket, and lets later starts pass it text
 * records. The constructor fixes the socket path from a hash of the key inside a folder only this
 * user owns. Listen claims the socket; IsAnotherRunning and SendArguments connect to it from
 * another process. On the listening side, OnNewConnection admits same-user peers and gives each a
 * buffer in m_buffers, which OnReadyRead parses into records and signals. An empty path makes
 * every operation report false.
 */
#include "platform/singleinstance/SingleInstance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_RUNTIME_DIR, else /tmp/harmoria-<uid> made private to us.
QString RuntimeFolder() {
    // The runtime folder is taken only when it is a directory owned by this user.
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        struct stat st {};
        if (stat(xdg.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
            return QString::fromLocal8Bit(xdg);
    }
    const QByteArray dir = "/tmp/harmoria-" + QByteArray::number(getuid());
    // A failing mkdir, for instance because the folder already exists, is ignored; the lstat below
    // decides.
    mkdir(dir.constData(), 0700);
    struct stat st {};
    // Somebody else's folder, or a link planted there, is not used.
    if (lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return QString();
    // An existing folder that others may read or enter is narrowed to owner-only.
    if ((st.st_mode & 0077) != 0) chmod(dir.constData(), 0700);
    return QString::fromLocal8Bit(dir);
}

// Frames one record for the wire: "ab" becomes the bytes 02 00 00 00 61 62.
QByteArray Record(const QByteArray& data) {
    QByteArray out;
    const quint32 n = static_cast<quint32>(data.size());
    out.append(static_cast<char>(n & 0xFF));
    out.append(static_cast<char>((n >> 8) & 0xFF));
    out.append(static_cast<char>((n >> 16) & 0xFF));
    out.append(static_cast<char>((n >> 24) & 0xFF));
    out.append(data);
    return out;
}

bool PeerIsSameUser(QLocalSocket* socket) {
    ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    // SO_PEERCRED asks the kernel for the connecting process's credentials; a missing descriptor
    // or a failed query counts as another user.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
    // The same key always gives the same path; 16 hex digits of the SHA-256 keep the file name
    // short and fixed in length.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString folder = RuntimeFolder();
    if (!folder.isEmpty()) m_socketPath = folder + "/harmoria-" + QString::fromLatin1(hash) + ".sock";
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

bool SingleInstance::IsAnotherRunning(int timeoutMs) const {
    if (m_socketPath.isEmpty()) return false;
    QLocalSocket probe;
    // Only a live listener accepts; a leftover socket file with no server behind it fails to
    // connect within the timeout.
    probe.connectToServer(m_socketPath);
    const bool ok = probe.waitForConnected(timeoutMs);
    if (ok) probe.disconnectFromServer();
    return ok;
}

bool SingleInstance::Listen() {
    if (m_socketPath.isEmpty()) return false;
    m_server = new QLocalServer(this);
    // Owner-only access is asked of Qt here and set again with chmod once the file exists.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // A socket file left by a program that died: nobody answers on it.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError && !IsAnotherRunning(500)) {
            QLocalServer::removeServer(m_socketPath);
            if (!m_server->listen(m_socketPath)) return false;
        } else {
            return false;
        }
    }
    chmod(QFile::encodeName(m_socketPath).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection() {
    // Drains every pending connection, since one signal may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Bytes that arrived together with the disconnect are parsed before the buffer is
            // dropped.
            OnReadyRead(socket);
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket) {
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) return;
    QByteArray& buf = it.value();
    buf.append(socket->readAll());
    // Parses as many whole records as the buffer holds; a partial one waits for more bytes. For
    // example, 02 00 00 00 61 62 00 00 00 00 gives "ab" with hasData true, then the end record
    // with hasData false, then activated.
    while (buf.size() >= 4) {
        const auto b = [&buf](int i) { return static_cast<quint32>(static_cast<unsigned char>(buf[i])); };
        const quint32 n = b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
        if (n > kMaxRecordBytes) {
            // Not one of ours: drop the connection.
            m_buffers.erase(it);
            socket->abort();
            return;
        }
        if (static_cast<quint32>(buf.size()) < 4 + n) break;
        const QByteArray data = buf.mid(4, static_cast<int>(n));
        buf.remove(0, static_cast<int>(4 + n));
        emit recordReceived(QString::fromUtf8(data), n > 0);
        // Every hand-over ends with an empty record, also one without arguments: the
        // running program then comes to the front.
        if (n == 0 && m_buffers.contains(socket)) emit activated();
        // A receiver may have ended the program meanwhile: look the buffer up again.
        it = m_buffers.find(socket);
        if (it == m_buffers.end()) return;
    }
}

bool SingleInstance::SendArguments(const QStringList& args, int timeoutMs) const {
    if (m_socketPath.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray out;
    for (const QString& a : args) {
        // Empty arguments are skipped, because an empty record marks the end of the hand-over.
        if (!a.isEmpty()) out.append(Record(a.toUtf8()));
    }
    out.append(Record(QByteArray()));
    socket.write(out);
    // Every byte is pushed out before disconnecting, so the listener sees all records, the end
    // record included.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}
