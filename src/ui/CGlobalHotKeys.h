#pragma once
// The global hot keys of the desktop program: on an X11 desktop the hot-key manager's keys
// are grabbed on the root window and their presses, picked out of the toolkit's native
// events, act on the player. Elsewhere (Wayland, offscreen) there are none; the media keys
// still arrive through MPRIS.
#include <QAbstractNativeEventFilter>

#include <memory>

class X11HotKeyGrabber;

class CGlobalHotKeys : public QAbstractNativeEventFilter {
public:
    CGlobalHotKeys();
    ~CGlobalHotKeys() override;
    CGlobalHotKeys(const CGlobalHotKeys&) = delete;
    CGlobalHotKeys& operator=(const CGlobalHotKeys&) = delete;

    // Loads and registers the keys. False (logged) when this desktop has no global keys.
    bool Start();
    // Acts on the player for a hot key's id; nothing before the player exists.
    static void OnHotKey(int id);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::unique_ptr<X11HotKeyGrabber> m_grabber;
};
