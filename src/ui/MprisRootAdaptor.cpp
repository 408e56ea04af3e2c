/*
 * Root interface: fixed lists of the URI schemes and MIME types offered, and Raise and Quit handed
 * to the owner's callbacks.
 */
#include "ui/MprisRootAdaptor.h"

#include "ui/MprisAdaptor.h"

MprisRootAdaptor::MprisRootAdaptor(MprisAdaptor* parent) : QDBusAbstractAdaptor(parent), m_owner(parent) {}

QStringList MprisRootAdaptor::SupportedUriSchemes() const {
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const {
    return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/ogg"),     QStringLiteral("audio/flac"),
            QStringLiteral("audio/x-wav"), QStringLiteral("audio/mp4"),    QStringLiteral("audio/x-ms-wma"),
            QStringLiteral("audio/x-musepack"), QStringLiteral("audio/x-mpegurl")};
}

void MprisRootAdaptor::Raise() { m_owner->Raise(); }

void MprisRootAdaptor::Quit() { m_owner->Quit(); }
