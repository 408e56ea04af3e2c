/*
 * Forwards each call and property read of the Player interface to the MprisAdaptor that owns this
 * adaptor. The one extra step is a signal-to-signal connection that turns the owner's seeked into
 * the exported Seeked signal.
 */
#include "ui/MprisPlayerAdaptor.h"

#include "ui/MprisAdaptor.h"

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisAdaptor* parent) : QDBusAbstractAdaptor(parent), m_owner(parent) {
    // Signal-to-signal: each seeked emitted by the owner re-emits as Seeked, which QtDBus sends
    // out on this interface.
    connect(parent, &MprisAdaptor::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return m_owner->PlaybackStatus(); }
QString MprisPlayerAdaptor::LoopStatus() const { return m_owner->LoopStatus(); }
void MprisPlayerAdaptor::SetLoopStatus(const QString& status) { m_owner->SetLoopStatus(status); }
bool MprisPlayerAdaptor::Shuffle() const { return m_owner->Shuffle(); }
void MprisPlayerAdaptor::SetShuffle(bool shuffle) { m_owner->SetShuffle(shuffle); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return m_owner->Metadata(); }
double MprisPlayerAdaptor::Volume() const { return m_owner->Volume(); }
void MprisPlayerAdaptor::SetVolume(double volume) { m_owner->SetVolume(volume); }
qlonglong MprisPlayerAdaptor::Position() const { return m_owner->Position(); }
bool MprisPlayerAdaptor::CanGoNext() const { return m_owner->CanGoNext(); }
bool MprisPlayerAdaptor::CanGoPrevious() const { return m_owner->CanGoPrevious(); }
bool MprisPlayerAdaptor::CanPlay() const { return m_owner->CanPlay(); }
bool MprisPlayerAdaptor::CanPause() const { return m_owner->CanPause(); }
bool MprisPlayerAdaptor::CanSeek() const { return m_owner->CanSeek(); }

void MprisPlayerAdaptor::Next() { m_owner->Next(); }
void MprisPlayerAdaptor::Previous() { m_owner->Previous(); }
void MprisPlayerAdaptor::Pause() { m_owner->Pause(); }
void MprisPlayerAdaptor::PlayPause() { m_owner->PlayPause(); }
void MprisPlayerAdaptor::Stop() { m_owner->Stop(); }
void MprisPlayerAdaptor::Play() { m_owner->Play(); }
void MprisPlayerAdaptor::Seek(qlonglong Offset) { m_owner->Seek(Offset); }
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    // The owner compares the path as plain text with TrackIdOf.
    m_owner->SetPosition(TrackId.path(), Position);
}
void MprisPlayerAdaptor::OpenUri(const QString& Uri) { m_owner->OpenUri(Uri); }
