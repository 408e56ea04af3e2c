#pragma once
// Global hot keys on an X11 display: each key (virtual key << 16 | modifiers, the
// numbering of HotKeyRegistrar.h) is grabbed on the root window, also with NumLock and
// CapsLock held, so it reaches this program whichever window has the focus. Everything is
// ungrabbed when the grabber goes.
#include "platform/x11/HotKeyRegistrar.h"

#include <map>
#include <memory>
#include <string>

struct _XDisplay;

class X11HotKeyGrabber : public HotKeyRegistrar {
public:
    // Works on a connection someone else owns (the toolkit's, so the key presses arrive
    // with its other events). Null: nothing can be grabbed.
    explicit X11HotKeyGrabber(_XDisplay* display);
    // Opens its own connection to that display (empty: $DISPLAY); null when it cannot.
    static std::unique_ptr<X11HotKeyGrabber> Open(const std::string& displayName);
    ~X11HotKeyGrabber() override;
    X11HotKeyGrabber(const X11HotKeyGrabber&) = delete;
    X11HotKeyGrabber& operator=(const X11HotKeyGrabber&) = delete;

    // False when the key has no key on this keyboard, another id of ours holds it, or
    // the server refused (another program grabbed it). A new key for an id replaces its old one.
    bool RegisterHotKey(int id, int key) override;
    void UnregisterHotKey(int id) override;
    // The id of a key press (X key code and modifier state), 0 when it is none of ours.
    int IdOfKeyPress(unsigned keyCode, unsigned state) const;
    // The same for a toolkit's native event (an xcb_generic_event_t); 0 for other events.
    int IdOfXcbEvent(const void* event) const;
    // The X key code of a stored key on this display, 0 when there is none.
    unsigned KeyCodeOf(int key) const;
    // The X key symbol of a virtual key, 0 for keys without one.
    static unsigned long KeySymOfVirtualKey(int virtualKey);

private:
    struct Grab {
        unsigned keyCode;
        unsigned modifiers;  // X modifier mask
    };
    X11HotKeyGrabber(_XDisplay* display, bool owned);
    static unsigned XModifiersOf(int key);
    unsigned NumLockMask() const;
    bool GrabVariants(const Grab& g, bool grab);

    _XDisplay* m_display;
    bool m_owned;
    std::map<int, Grab> m_grabs;
};
