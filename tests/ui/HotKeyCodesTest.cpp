// Global hot keys between the toolkit's key combinations and their stored form.
#include "app/HotKeyManager.h"
#include "ui/HotKeyCodes.h"
#include "ui/PlayerShortcuts.h"

#include <gtest/gtest.h>

namespace {
// Builds a stored key from a key code and optional modifier flags; with no flags given, the key is
// stored without modifiers.
constexpr int Key(int vk, int mods = 0) { return HotKeyManager::MakeKey(vk, mods); }
}  // namespace

// Each case is checked in both directions, so for these combinations FromQt and ToQt must be exact
// inverses: the Qt combination, including the keypad modifier on keypad digits and plus, must come
// back unchanged from its stored code.
TEST(HotKeyCodes, BothWays) {
    struct Case {
        QKeyCombination qt;
        int stored;
    };
    // Letters and digits are stored as their character codes, as 'P' and '7' show; the other keys
    // use the numeric codes paired with them here, and the media keys use HotKeyManager's named
    // codes.
    const Case cases[] = {
        {Qt::ControlModifier | Qt::AltModifier | Qt::Key_P, Key('P', HotKeyManager::MOD_Control | HotKeyManager::MOD_Alt)},
        {QKeyCombination(Qt::Key_7), Key('7')},
        {Qt::ShiftModifier | Qt::Key_F5, Key(0x74, HotKeyManager::MOD_Shift)},
        {Qt::MetaModifier | Qt::Key_F24, Key(0x87, HotKeyManager::MOD_Super)},
        {Qt::KeypadModifier | Qt::Key_3, Key(0x63)},
        {Qt::KeypadModifier | Qt::Key_Plus, Key(0x6B)},
        {Qt::ControlModifier | Qt::Key_Space, Key(0x20, HotKeyManager::MOD_Control)},
        {Qt::AltModifier | Qt::Key_Left, Key(0x25, HotKeyManager::MOD_Alt)},
        {QKeyCombination(Qt::Key_MediaNext), Key(HotKeyManager::VK_MediaNext)},
        {QKeyCombination(Qt::Key_MediaTogglePlayPause), Key(HotKeyManager::VK_MediaPlayPause)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyCodes::FromQt(c.qt), c.stored) << c.stored;
        EXPECT_EQ(HotKeyCodes::ToQt(c.stored), c.qt) << c.stored;
    }
}

// Zero is FromQt's result for a combination with no stored form, and ToQt answers Key_unknown both
// for zero and for a code it has no mapping for, such as Key(0xFF).
TEST(HotKeyCodes, KeysWithoutAStoredForm) {
    EXPECT_EQ(HotKeyCodes::FromQt(QKeyCombination(Qt::Key_Control)), 0);
    EXPECT_EQ(HotKeyCodes::FromQt(Qt::ControlModifier | Qt::Key_Plus), 0);  // only the keypad's plus has one
    EXPECT_EQ(HotKeyCodes::ToQt(0).key(), Qt::Key_unknown);
    EXPECT_EQ(HotKeyCodes::ToQt(Key(0xFF)).key(), Qt::Key_unknown);
    // The desktop's separate play and pause keys are the one play/pause key.
    EXPECT_EQ(HotKeyCodes::FromQt(QKeyCombination(Qt::Key_MediaPause)), Key(HotKeyManager::VK_MediaPlayPause));
}

// Two ranges of hot key ids reach the same player keys: 101 to 104 and 179 down to 176 give
// Keypad5, Keypad0, Keypad8 and Keypad2 in that order.
TEST(PlayerShortcuts, HotKeyIdsAreThePlayerKeys) {
    const std::pair<int, PlayerShortcuts::Key> ids[] = {
        {101, PlayerShortcuts::Keypad5}, {179, PlayerShortcuts::Keypad5}, {102, PlayerShortcuts::Keypad0},
        {178, PlayerShortcuts::Keypad0}, {103, PlayerShortcuts::Keypad8}, {177, PlayerShortcuts::Keypad8},
        {104, PlayerShortcuts::Keypad2}, {176, PlayerShortcuts::Keypad2}};
    for (const auto& [id, expected] : ids) {
        // key starts as KeypadMinus, which none of the expected results are, so the equality check
        // proves FromHotKeyId wrote the key instead of leaving it as it was.
        PlayerShortcuts::Key key = PlayerShortcuts::KeypadMinus;
        EXPECT_TRUE(PlayerShortcuts::FromHotKeyId(id, key)) << id;
        EXPECT_EQ(key, expected) << id;
    }
    PlayerShortcuts::Key key;
    // Zero and the ids just outside both ranges must be refused; key is left unset because only
    // the false result is checked.
    for (int id : {0, 100, 105, 175, 180}) EXPECT_FALSE(PlayerShortcuts::FromHotKeyId(id, key)) << id;
}
