#include "app/HotKeyManager.h"

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "platform/x11/HotKeyRegistrar.h"

namespace {
const char* const kSection = "HotKeys";
// Read and written under the same names, so a change survives the next start.
const char* const kNames[] = {"HotkeyPlay", "HotkeyStop", "HotkeyPrev", "HotkeyNext"};
const int kMediaIds[] = {HotKeyManager::HK_MediaNext, HotKeyManager::HK_MediaPrev,
                         HotKeyManager::HK_MediaStop, HotKeyManager::HK_MediaPlayPause};
}  // namespace

HotKeyManager::HotKeyManager() = default;

HotKeyManager::~HotKeyManager() { Detach(); }

int HotKeyManager::Slot(int id) { return id >= HK_Play && id <= HK_Next ? id - HK_Play : -1; }

bool HotKeyManager::Register(int id, int key) {
    return m_registrar && key != 0 && m_registrar->RegisterHotKey(id, key);
}

void HotKeyManager::Unregister(int id) {
    if (m_registrar) m_registrar->UnregisterHotKey(id);
}

void HotKeyManager::Load(AppSettings& settings, HotKeyRegistrar* registrar, bool useMultimediaKeys) {
    Detach();
    m_registrar = registrar;
    for (int i = 0; i < kCount; ++i) {
        int key = 0;
        settings.ReadInt(kSection, kNames[i], key, 0);
        m_keys[i] = 0;
        SetHotKey(HK_Play + i, key);
    }
    SetMultimediaKeys(useMultimediaKeys);
}

void HotKeyManager::Detach() {
    for (int i = 0; i < kCount; ++i) {
        if (m_registered[i]) Unregister(HK_Play + i);
        m_registered[i] = false;
        if (m_mediaRegistered[i]) Unregister(kMediaIds[i]);
        m_mediaRegistered[i] = false;
    }
    m_registrar = nullptr;
}

int HotKeyManager::GetHotKey(int id) const {
    const int slot = Slot(id);
    return slot < 0 ? 0 : m_keys[slot];
}

bool HotKeyManager::IsRegistered(int id) const {
    const int slot = Slot(id);
    if (slot >= 0) return m_registered[slot];
    for (int i = 0; i < kCount; ++i)
        if (kMediaIds[i] == id) return m_mediaRegistered[i];
    return false;
}

bool HotKeyManager::SetHotKey(int id, int key) {
    const int slot = Slot(id);
    if (slot < 0) return false;
    // The old key goes first: the new one may be the same key under another id.
    if (m_registered[slot]) Unregister(id);
    m_registered[slot] = false;
    m_keys[slot] = key;
    if (key == 0 || !m_registrar) return true;
    m_registered[slot] = Register(id, key);
    if (!m_registered[slot]) {
        // A warning, not "@E": a refused grab sets no system error, and "@E" lines without one are dropped.
        TRACE("@1 CMediaPlayerCtrl::SetHotKey. id %d key 0x%X not registered\r\n", id, static_cast<unsigned>(key));
        return false;
    }
    return true;
}

void HotKeyManager::SetMultimediaKeys(bool on) {
    m_useMedia = on;
    for (int i = 0; i < kCount; ++i) {
        if (on && !m_mediaRegistered[i]) {
            // Each media key's id is its virtual key.
            m_mediaRegistered[i] = Register(kMediaIds[i], MakeKey(kMediaIds[i], 0));
            if (!m_mediaRegistered[i] && m_registrar)
                TRACE("@1 CMediaPlayerCtrl::SetHotKey. id %d not registered\r\n", kMediaIds[i]);
        } else if (!on && m_mediaRegistered[i]) {
            Unregister(kMediaIds[i]);
            m_mediaRegistered[i] = false;
        }
    }
}

void HotKeyManager::SaveSettings(AppSettings& settings) {
    // Registrations stay: this also runs when the session ends, which the user may cancel.
    for (int i = 0; i < kCount; ++i) settings.WriteInt(kSection, kNames[i], m_keys[i]);
}
