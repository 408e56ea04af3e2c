/*
 * Connects X11 global hot keys to the player. Start makes an X11HotKeyGrabber on the xcb display,
 * installs this object as a native event filter, and has the hot-key manager load its keys with
 * that grabber. nativeEventFilter asks the grabber which id an xcb event carries and passes
 * non-zero ids to OnHotKey, which turns them into player key presses. The destructor removes the
 * filter and detaches the manager. It does nothing when Start never made a grabber.
 */
#include "ui/CGlobalHotKeys.h"

#include "core/OptionTable.h"
#include "core/Qlog.h"
#include "app/HotKeyManager.h"
#include "app/PrgAPI.h"
#include "platform/x11/X11HotKeyGrabber.h"
#include "ui/PlayerShortcuts.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

CGlobalHotKeys::CGlobalHotKeys() = default;

CGlobalHotKeys::~CGlobalHotKeys() {
    if (!m_grabber) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // The manager keeps the keys (they are saved at the exit step) but lets go of the grabs.
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->GetHotKeyManager()->Detach();
}

bool CGlobalHotKeys::Start() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return false;
    const QString platform = QGuiApplication::platformName();
    // The X11 interface is asked for only on the xcb platform. Anywhere else it stays null and
    // Start returns false.
    auto* x11 = platform == QLatin1String("xcb") ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) {
        TRACE("@2 CGlobalHotKeys::Start. No global hot keys on platform '%s'\r\n", platform.toUtf8().constData());
        return false;
    }
    m_grabber = std::make_unique<X11HotKeyGrabber>(x11->display());
    QCoreApplication::instance()->installNativeEventFilter(this);
    api->GetHotKeyManager()->Load(*api->GetAppSettings(), m_grabber.get(),
                                  api->GetOption(OPT_GEN_UseMultimediaHotKeys) != 0);
    return true;
}

void CGlobalHotKeys::OnHotKey(int id) {
    TRACE("@3 CGlobalHotKeys::OnHotKey. id %d\r\n", id);
    PrgAPI* api = PrgAPI::InstanceIfExists();
    PlayerShortcuts::Key key;
    // Ids that map to no player key, and presses before the player exists, are dropped.
    if (!api || !api->HasMediaPlayer() || !PlayerShortcuts::FromHotKeyId(id, key)) return;
    PlayerShortcuts::Press(api->GetMediaPlayer(), key);
}

bool CGlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!m_grabber || eventType != "xcb_generic_event_t") return false;
    const int id = m_grabber->IdOfXcbEvent(message);
    // Id 0 means the event is not one of the grabbed keys, so it goes on to Qt.
    if (id == 0) return false;
    OnHotKey(id);
    // True consumes the event; the key has acted on the player.
    return true;
}
