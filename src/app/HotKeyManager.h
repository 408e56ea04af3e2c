#pragma once
// The global hot keys: four chosen keys (section "HotKeys") for play/pause, stop, previous
// and next, plus the keyboard's media keys as a group while General/"Use multimedia hotkeys"
// is on. The window that receives them maps the ids to player commands.
//
// A key is stored as "virtual key << 16 | modifiers", 0 for none. Virtual keys use the
// classic desktop numbering so stored settings stay meaningful everywhere: letters and
// digits are their upper-case ASCII codes, F1..F24 0x70..0x87, keypad 0..9 0x60..0x69 and
// * + - . / 0x6A 0x6B 0x6D 0x6E 0x6F, backspace 0x08, tab 0x09, return 0x0D, pause 0x13,
// escape 0x1B, space 0x20, page up/down 0x21/0x22, end/home 0x23/0x24, arrows 0x25..0x28
// (left, up, right, down), insert/delete 0x2D/0x2E, media next/previous/stop/play-pause
// 0xB0..0xB3.
// Modifiers: Alt 1, Control 2, Shift 4, Super 8.
#include <string>

class AppSettings;
class HotKeyRegistrar;

class HotKeyManager {
public:
    enum Id : int { HK_Play = 101, HK_Stop = 102, HK_Prev = 103, HK_Next = 104,
                    HK_MediaNext = 176, HK_MediaPrev = 177, HK_MediaStop = 178, HK_MediaPlayPause = 179 };
    enum Modifier : int { MOD_Alt = 1, MOD_Control = 2, MOD_Shift = 4, MOD_Super = 8 };
    enum VirtualKey : int { VK_MediaNext = 0xB0, VK_MediaPrev = 0xB1, VK_MediaStop = 0xB2, VK_MediaPlayPause = 0xB3 };
    static constexpr int MakeKey(int virtualKey, int modifiers) { return virtualKey << 16 | modifiers; }
    static constexpr int VirtualKeyOf(int key) { return (key >> 16) & 0xFFFF; }
    static constexpr int ModifiersOf(int key) { return key & 0xFFFF; }

    HotKeyManager();
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    // Reads the four keys and registers them (and the media keys when asked) with the
    // registrar, which must stay alive until Detach or the manager's end.
    void Load(AppSettings& settings, HotKeyRegistrar* registrar, bool useMultimediaKeys);
    // Unregisters every key and forgets the registrar (its window is going away).
    void Detach();
    // Ids 101..104. 0 for none or an unknown id.
    int GetHotKey(int id) const;
    // Unregisters the old key, then registers the new one (0: none). False, logged, when
    // the new key could not be registered; it is kept, so it is saved and tried next start.
    bool SetHotKey(int id, int key);
    bool IsRegistered(int id) const;
    // Registers or unregisters the four media keys together.
    void SetMultimediaKeys(bool on);
    bool UsesMultimediaKeys() const { return m_useMedia; }
    // Writes the four keys back. Deleting the manager (or Detach) unregisters them.
    void SaveSettings(AppSettings& settings);

private:
    static int Slot(int id);
    bool Register(int id, int key);
    void Unregister(int id);

    static constexpr int kCount = 4;
    HotKeyRegistrar* m_registrar = nullptr;
    int m_keys[kCount] = {};
    bool m_registered[kCount] = {};
    bool m_mediaRegistered[kCount] = {};
    bool m_useMedia = false;
};
