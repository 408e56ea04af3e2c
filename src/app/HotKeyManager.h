#pragma once
// The global hot keys: four chosen keys (section "HotKeys") for play/pause, stop, previous
// and next, plus the keyboard's media keys as a group while General/"Use multimedia hotkeys"
// is on. The window that receives them maps the ids to player commands.
// Keys are stored in the registrar's form (see HotKeyRegistrar.h).
#include <string>

#include "platform/x11/HotKeyRegistrar.h"

class AppSettings;

class HotKeyManager {
public:
    enum Id : int { HK_Play = 101, HK_Stop = 102, HK_Prev = 103, HK_Next = 104,
                    HK_MediaNext = 176, HK_MediaPrev = 177, HK_MediaStop = 178, HK_MediaPlayPause = 179 };
    using Modifier = HotKeyRegistrar::Modifier;
    using VirtualKey = HotKeyRegistrar::VirtualKey;
    using enum HotKeyRegistrar::Modifier;
    using enum HotKeyRegistrar::VirtualKey;
    static constexpr int MakeKey(int virtualKey, int modifiers) { return HotKeyRegistrar::MakeKey(virtualKey, modifiers); }
    static constexpr int VirtualKeyOf(int key) { return HotKeyRegistrar::VirtualKeyOf(key); }
    static constexpr int ModifiersOf(int key) { return HotKeyRegistrar::ModifiersOf(key); }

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
