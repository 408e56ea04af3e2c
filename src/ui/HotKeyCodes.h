#pragma once
// The stored form of a global hot key (virtual key << 16 | modifiers, see
// app/HotKeyManager.h) and the toolkit's key combinations, both ways.
#include <QKeyCombination>

class HotKeyCodes {
public:
    // 0 when the key has no virtual key (or is a modifier alone).
    static int FromQt(QKeyCombination combination);
    // An empty combination (Qt::Key_unknown) for 0 or an unknown virtual key.
    static QKeyCombination ToQt(int key);
};
