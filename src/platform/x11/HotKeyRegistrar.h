#pragma once
// Where the hot-key manager registers its keys: the desktop program's window system. Keys
// are "virtual key << 16 | modifiers" (see HotKeyManager.h for the codes).
class HotKeyRegistrar {
public:
    virtual ~HotKeyRegistrar() = default;
    // False when the window system refused the key (another program holds it, unknown key).
    virtual bool RegisterHotKey(int id, int key) = 0;
    virtual void UnregisterHotKey(int id) = 0;
};
