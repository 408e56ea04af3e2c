#pragma once
// A desktop notification service of the tests' own: owns org.freedesktop.Notifications on
// the connection it is given, answers Notify as the freedesktop service does (a new id, or
// the replaced one) and keeps every call for the test to read.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace uitest {

class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Call {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;  // the answer
    };

    // True when the object and the name are ours.
    bool Start(QDBusConnection connection) {
        m_connection = connection;
        return connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~FakeNotificationServer() override {
        if (m_connection.isConnected()) {
            m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
    }

    const std::vector<Call>& Calls() const { return m_calls; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
            message.member() != QLatin1String("Notify") || message.arguments().size() != 8) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not here")));
            return true;
        }
        const QList<QVariant> a = message.arguments();
        Call c;
        c.app = a[0].toString();
        c.replaces = a[1].toUInt();
        c.icon = a[2].toString();
        c.summary = a[3].toString();
        c.body = a[4].toString();
        c.hints = qdbus_cast<QVariantMap>(a[6].value<QDBusArgument>());
        c.timeout = a[7].toInt();
        c.id = c.replaces != 0 ? c.replaces : ++m_lastId;
        m_calls.push_back(c);
        connection.send(message.createReply(QVariant::fromValue(c.id)));
        return true;
    }

private:
    QDBusConnection m_connection {QString()};
    std::vector<Call> m_calls;
    uint m_lastId = 0;
};

}  // namespace uitest
