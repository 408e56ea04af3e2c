/*
 * Grabs global hot keys on the X root window and maps incoming key presses back to their ids.
 * RegisterHotKey turns a stored key into an X key code and modifier mask and refuses duplicates.
 * It grabs the key four times: bare, with CapsLock, with NumLock, and with both. Grab errors
 * arrive through a temporary Xlib error handler, so grabbing and reading the result must stay on
 * one thread between two XSync calls. m_grabs holds each id's code and mask; IdOfKeyPress and
 * IdOfXcbEvent look presses up in it, and the destructor releases every grab before closing an
 * owned display.
 */
#include "platform/x11/X11HotKeyGrabber.h"

#include "platform/log/PlatformLog.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

// Xlib reports a refused grab asynchronously through the error handler; the flag is read
// right after XSync on the same (user-interface) thread.
bool g_grabFailed = false;

int OnGrabError(Display*, XErrorEvent*) {
    g_grabFailed = true;
    return 0;
}

// These are Shift, Control, Alt and Super; CapsLock, NumLock and any other bits of a press's state
// are ignored when matching.
constexpr unsigned kMeaningfulMods = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

X11HotKeyGrabber::X11HotKeyGrabber(_XDisplay* display) : X11HotKeyGrabber(display, false) {}

X11HotKeyGrabber::X11HotKeyGrabber(_XDisplay* display, bool owned) : m_display(display), m_owned(owned) {}

std::unique_ptr<X11HotKeyGrabber> X11HotKeyGrabber::Open(const std::string& displayName) {
    // An empty name passes null, so Xlib takes the display from the DISPLAY environment variable.
    Display* d = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!d) {
        PlatformLog::Write("@1 X11HotKeyGrabber::Open. Cannot open display '%s'\r\n", displayName.c_str());
        return nullptr;
    }
    return std::unique_ptr<X11HotKeyGrabber>(new X11HotKeyGrabber(d, true));
}

X11HotKeyGrabber::~X11HotKeyGrabber() {
    while (!m_grabs.empty()) UnregisterHotKey(m_grabs.begin()->first);
    // A borrowed display is left open for its owner.
    if (m_owned && m_display) XCloseDisplay(m_display);
}

unsigned long X11HotKeyGrabber::KeySymOfVirtualKey(int vk) {
    // Letters map onto lower-case key symbols; 'C' gives XK_a + 2, which is XK_c.
    if (vk >= 'A' && vk <= 'Z') return XK_a + static_cast<unsigned long>(vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + static_cast<unsigned long>(vk - '0');
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + static_cast<unsigned long>(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + static_cast<unsigned long>(vk - 0x70);
    switch (vk) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0D: return XK_Return;
    case 0x13: return XK_Pause;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    case 0x6A: return XK_KP_Multiply;
    case 0x6B: return XK_KP_Add;
    case 0x6D: return XK_KP_Subtract;
    case 0x6E: return XK_KP_Decimal;
    case 0x6F: return XK_KP_Divide;
    case HotKeyRegistrar::VK_MediaNext: return XF86XK_AudioNext;
    case HotKeyRegistrar::VK_MediaPrev: return XF86XK_AudioPrev;
    case HotKeyRegistrar::VK_MediaStop: return XF86XK_AudioStop;
    case HotKeyRegistrar::VK_MediaPlayPause: return XF86XK_AudioPlay;
    // Any other virtual key has no symbol, and RegisterHotKey then refuses it.
    default: return 0;
    }
}

unsigned X11HotKeyGrabber::XModifiersOf(int key) {
    const int mods = HotKeyRegistrar::ModifiersOf(key);
    unsigned x = 0;
    // Alt is taken as Mod1 and Super as Mod4.
    if (mods & HotKeyRegistrar::MOD_Alt) x |= Mod1Mask;
    if (mods & HotKeyRegistrar::MOD_Control) x |= ControlMask;
    if (mods & HotKeyRegistrar::MOD_Shift) x |= ShiftMask;
    if (mods & HotKeyRegistrar::MOD_Super) x |= Mod4Mask;
    return x;
}

unsigned X11HotKeyGrabber::KeyCodeOf(int key) const {
    if (!m_display) return 0;
    const unsigned long sym = KeySymOfVirtualKey(HotKeyRegistrar::VirtualKeyOf(key));
    // A key symbol with no key on the current keyboard map also yields 0.
    return sym ? XKeysymToKeycode(m_display, sym) : 0;
}

unsigned X11HotKeyGrabber::NumLockMask() const {
    // NumLock sits on whichever modifier the keyboard map puts it.
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(m_display);
    // Without a modifier map, or when no modifier holds NumLock, Mod2 is assumed.
    if (!map) return Mod2Mask;
    const KeyCode numLock = XKeysymToKeycode(m_display, XK_Num_Lock);
    for (int mod = 0; mod < 8 && numLock; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock) mask = 1u << mod;
    XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

bool X11HotKeyGrabber::GrabVariants(const Grab& g, bool grab) {
    const unsigned numLock = NumLockMask();
    // X matches modifiers exactly, so each lock combination needs its own grab.
    const unsigned variants[] = {0, LockMask, numLock, LockMask | numLock};
    const Window root = DefaultRootWindow(m_display);
    // This XSync flushes earlier requests, so their errors are not blamed on this grab.
    XSync(m_display, False);
    g_grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(OnGrabError);
    for (unsigned v : variants) {
        if (grab) XGrabKey(m_display, static_cast<int>(g.keyCode), g.modifiers | v, root, False, GrabModeAsync, GrabModeAsync);
        else XUngrabKey(m_display, static_cast<int>(g.keyCode), g.modifiers | v, root);
    }
    // The second XSync waits for the server's replies, so g_grabFailed is final before the old
    // handler returns.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return !g_grabFailed;
}

bool X11HotKeyGrabber::RegisterHotKey(int id, int key) {
    // Dropping the id's old grab first lets a new key replace it, and a failed registration leaves
    // the id with no key.
    UnregisterHotKey(id);
    if (!m_display) return false;
    const Grab g {KeyCodeOf(key), XModifiersOf(key)};
    if (g.keyCode == 0) {
        PlatformLog::Write("@1 X11HotKeyGrabber::RegisterHotKey. No key for 0x%X\r\n", static_cast<unsigned>(key));
        return false;
    }
    // A second id on the same code and mask is refused, because IdOfKeyPress would only ever
    // report the first.
    for (const auto& [other, held] : m_grabs)
        if (held.keyCode == g.keyCode && held.modifiers == g.modifiers) return false;
    if (!GrabVariants(g, true)) {
        // Some variants may have been taken before the refusal: give them back.
        GrabVariants(g, false);
        PlatformLog::Write("@1 X11HotKeyGrabber::RegisterHotKey. The key 0x%X is taken\r\n", static_cast<unsigned>(key));
        return false;
    }
    // The grab is recorded only once every variant succeeded.
    m_grabs[id] = g;
    return true;
}

void X11HotKeyGrabber::UnregisterHotKey(int id) {
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end()) return;
    const Grab g = it->second;
    m_grabs.erase(it);
    if (m_display) GrabVariants(g, false);
}

int X11HotKeyGrabber::IdOfKeyPress(unsigned keyCode, unsigned state) const {
    // Lock bits are stripped, so a press with CapsLock on still matches a grab stored without it.
    const unsigned mods = state & kMeaningfulMods;
    for (const auto& [id, g] : m_grabs)
        if (g.keyCode == keyCode && g.modifiers == mods) return id;
    // 0 stands for no match, so a key registered under id 0 can't be told apart from none.
    return 0;
}

int X11HotKeyGrabber::IdOfXcbEvent(const void* event) const {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit of response_type marks events sent by another client; masking it lets those
    // count as key presses too.
    if (!generic || (generic->response_type & 0x7F) != XCB_KEY_PRESS) return 0;
    const auto* press = static_cast<const xcb_key_press_event_t*>(event);
    if (m_display && press->root != press->event) return 0;  // a key in our own window, not a grab
    return IdOfKeyPress(press->detail, press->state);
}
