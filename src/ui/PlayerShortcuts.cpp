/*
 * Turns key presses from three sources into one small set of player keys and acts on them.
 * FromQtKey maps keypad keys and, optionally, media keys; FromHotKeyId maps global hot key ids.
 * Press then drives the MediaPlayer or its engine and returns an Effect naming what changed.
 */
#include "ui/PlayerShortcuts.h"

#include <algorithm>
#include <utility>

#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"

PlayerShortcuts::Effect PlayerShortcuts::Press(MediaPlayer* player, Key key) {
    // A player without an engine is treated like no player, so every key is ignored and None is
    // returned.
    if (!player || !player->GetEngine()) return None;
    MediaPlayerEngine* engine = player->GetEngine();
    switch (key) {
        case Keypad0: player->Stop(); return Handled;
        case Keypad2: player->Next(); return Handled;
        case Keypad8: player->Previous(); return Handled;
        // Keypad5 toggles: only a playing engine is paused, and any other state (paused, stopped)
        // is started.
        case Keypad5:
            if (engine->GetPlayState() == PS_Playing) player->Pause();
            else player->Start();
            return Handled;
        case Keypad4: {
            const double pos = engine->GetMediaPos();
            // Seeking back stops short of zero. At 3 s the key does nothing, yet PositionChanged
            // is still returned.
            if (pos > 5) engine->SetMediaPos(pos - 5);
            return PositionChanged;
        }
        case Keypad6: {
            const double pos = engine->GetMediaPos();
            // Seeking forward leaves the last five seconds alone. With a 200 s track, 196 s stays
            // put and 190 s becomes 195 s.
            if (pos < engine->GetMediaLength() - 5) engine->SetMediaPos(pos + 5);
            return PositionChanged;
        }
        // The volume steps by 5 and is clamped to 0..100, so 97 becomes 100 rather than 102.
        case KeypadPlus: engine->SetVolume(std::min(engine->GetVolume() + 5, 100)); return VolumeChanged;
        case KeypadMinus: engine->SetVolume(std::max(engine->GetVolume() - 5, 0)); return VolumeChanged;
    }
    return None;
}

bool PlayerShortcuts::FromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, bool mediaKeys, Key& out) {
    static constexpr std::pair<int, Key> kKeypad[] = {
        {Qt::Key_0, Keypad0}, {Qt::Key_2, Keypad2}, {Qt::Key_4, Keypad4},       {Qt::Key_5, Keypad5},
        {Qt::Key_6, Keypad6}, {Qt::Key_8, Keypad8}, {Qt::Key_Plus, KeypadPlus}, {Qt::Key_Minus, KeypadMinus}};
    // The desktop reports the one play/pause key as any of the first three.
    static constexpr std::pair<int, Key> kMedia[] = {
        {Qt::Key_MediaTogglePlayPause, Keypad5}, {Qt::Key_MediaPlay, Keypad5}, {Qt::Key_MediaPause, Keypad5},
        {Qt::Key_MediaStop, Keypad0},            {Qt::Key_MediaNext, Keypad2}, {Qt::Key_MediaPrevious, Keypad8}};
    // Digits and +/- count only with the keypad modifier, so the main keyboard's number row never
    // reaches the player.
    if (modifiers & Qt::KeypadModifier)
        for (const auto& [key, playerKey] : kKeypad)
            if (key == qtKey) {
                out = playerKey;
                return true;
            }
    if (mediaKeys)
        for (const auto& [key, playerKey] : kMedia)
            if (key == qtKey) {
                out = playerKey;
                return true;
            }
    return false;
}

bool PlayerShortcuts::FromHotKeyId(int id, Key& out) {
    // Two ids map to each of the four actions; any id not in the table returns false and leaves
    // out untouched.
    static constexpr std::pair<int, Key> kIds[] = {{101, Keypad5}, {179, Keypad5}, {102, Keypad0}, {178, Keypad0},
                                                   {103, Keypad8}, {177, Keypad8}, {104, Keypad2}, {176, Keypad2}};
    for (const auto& [hotKey, playerKey] : kIds)
        if (hotKey == id) {
            out = playerKey;
            return true;
        }
    return false;
}
