#pragma once
// Where the hot-key manager registers its keys: the desktop's window system. A key is
// "virtual key << 16 | modifiers", 0 for none. Virtual keys use the classic desktop
// numbering so stored settings stay meaningful everywhere: letters and digits are their
// upper-case ASCII codes, F1..F24 0x70..0x87, keypad 0..9 0x60..0x69 and * + - . /
// 0x6A 0x6B 0x6D 0x6E 0x6F, backspace 0x08, tab 0x09, return 0x0D, pause 0x13, escape 0x1B,
// space 0x20, page up/down 0x21/0x22, end/home 0x23/0x24, arrows 0x25..0x28 (left, up,
// right, down), insert/delete 0x2D/0x2E, media next/previous/stop/play-pause 0xB0..0xB3.
class HotKeyRegistrar {
public:
    enum Modifier : int { MOD_Alt = 1, MOD_Control = 2, MOD_Shift = 4, MOD_Super = 8 };
    enum VirtualKey : int { VK_MediaNext = 0xB0, VK_MediaPrev = 0xB1, VK_MediaStop = 0xB2, VK_MediaPlayPause = 0xB3 };
    static constexpr int MakeKey(int virtualKey, int modifiers) { return virtualKey << 16 | modifiers; }
    static constexpr int VirtualKeyOf(int key) { return (key >> 16) & 0xFFFF; }
    static constexpr int ModifiersOf(int key) { return key & 0xFFFF; }

    virtual ~HotKeyRegistrar() = default;
    // False when the window system refused the key (another program holds it, unknown key).
    virtual bool RegisterHotKey(int id, int key) = 0;
    virtual void UnregisterHotKey(int id) = 0;
};
