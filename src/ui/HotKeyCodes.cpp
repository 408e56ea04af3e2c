/*
 * Converts between the stored hot key number and Qt key combinations, both ways, through the
 * tables below. FromQt maps the Qt key to a virtual key with VirtualKeyOf, ORs in the modifier
 * bits found in kMods and packs both with HotKeyManager::MakeKey. ToQt unpacks the number with
 * HotKeyManager and walks the same ranges and tables backwards. The keypad modifier is never
 * stored as a modifier bit: it picks the keypad virtual keys instead, and ToQt puts it back.
 */
#include "ui/HotKeyCodes.h"

#include "app/HotKeyManager.h"

#include <utility>

namespace {

// Keys whose virtual key is not their Qt code; letters, digits and space share the ASCII code.
constexpr std::pair<int, Qt::Key> kNamed[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},   {0x0D, Qt::Key_Return}, {0x13, Qt::Key_Pause},
    {0x1B, Qt::Key_Escape},    {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},  {0x26, Qt::Key_Up},     {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
    {HotKeyManager::VK_MediaNext, Qt::Key_MediaNext}, {HotKeyManager::VK_MediaPrev, Qt::Key_MediaPrevious},
    {HotKeyManager::VK_MediaStop, Qt::Key_MediaStop}, {HotKeyManager::VK_MediaPlayPause, Qt::Key_MediaTogglePlayPause}};
// Keypad keys: Qt gives the plain key with the keypad modifier.
constexpr std::pair<int, Qt::Key> kKeypad[] = {{0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus}, {0x6D, Qt::Key_Minus},
                                               {0x6E, Qt::Key_Period},   {0x6F, Qt::Key_Slash}};
// Only these four modifiers are carried; FromQt drops any other Qt modifier.
constexpr std::pair<int, Qt::KeyboardModifier> kMods[] = {{HotKeyManager::MOD_Alt, Qt::AltModifier},
                                                          {HotKeyManager::MOD_Control, Qt::ControlModifier},
                                                          {HotKeyManager::MOD_Shift, Qt::ShiftModifier},
                                                          {HotKeyManager::MOD_Super, Qt::MetaModifier}};

int VirtualKeyOf(int qt, bool keypad) {
    if (keypad) {
        // Keypad digits map to 0x60 onward, so keypad 7 gives 0x67; a keypad key not matched here
        // falls through to the plain mapping below.
        if (qt >= Qt::Key_0 && qt <= Qt::Key_9) return 0x60 + (qt - Qt::Key_0);
        for (const auto& [vk, key] : kKeypad)
            if (key == qt) return vk;
    }
    if ((qt >= Qt::Key_A && qt <= Qt::Key_Z) || (qt >= Qt::Key_0 && qt <= Qt::Key_9) || qt == Qt::Key_Space) return qt;
    // F1..F24 map to 0x70..0x87, so F5 gives 0x74.
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) return 0x70 + (qt - Qt::Key_F1);
    // Play and pause both collapse onto the one play/pause key, so ToQt gives either back as
    // Qt::Key_MediaTogglePlayPause.
    if (qt == Qt::Key_MediaPlay || qt == Qt::Key_MediaPause) return HotKeyManager::VK_MediaPlayPause;
    for (const auto& [vk, key] : kNamed)
        if (key == qt) return vk;
    return 0;
}

}  // namespace

int HotKeyCodes::FromQt(QKeyCombination combination) {
    const Qt::KeyboardModifiers qtMods = combination.keyboardModifiers();
    const int vk = VirtualKeyOf(combination.key(), qtMods.testFlag(Qt::KeypadModifier));
    // An unmapped key, including a modifier pressed alone, yields 0 rather than a key made of
    // modifiers only.
    if (vk == 0) return 0;
    int mods = 0;
    for (const auto& [mod, qtMod] : kMods)
        if (qtMods.testFlag(qtMod)) mods |= mod;
    return HotKeyManager::MakeKey(vk, mods);
}

QKeyCombination HotKeyCodes::ToQt(int key) {
    const int vk = HotKeyManager::VirtualKeyOf(key);
    Qt::KeyboardModifiers mods;
    for (const auto& [mod, qtMod] : kMods)
        if (HotKeyManager::ModifiersOf(key) & mod) mods |= qtMod;
    int qt = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == 0x20) qt = vk;
    else if (vk >= 0x60 && vk <= 0x69) {
        qt = Qt::Key_0 + (vk - 0x60);
        // The keypad flag comes back from the virtual key's range, since it never travels as a
        // modifier bit.
        mods |= Qt::KeypadModifier;
    } else if (vk >= 0x70 && vk <= 0x87) qt = Qt::Key_F1 + (vk - 0x70);
    else {
        for (const auto& [code, k] : kKeypad)
            if (code == vk) {
                qt = k;
                mods |= Qt::KeypadModifier;
            }
        for (const auto& [code, k] : kNamed)
            if (code == vk) qt = k;
    }
    // An unknown virtual key loses its modifiers too and returns the bare unknown key.
    if (qt == 0) return QKeyCombination(Qt::Key_unknown);
    return QKeyCombination(mods, static_cast<Qt::Key>(qt));
}
