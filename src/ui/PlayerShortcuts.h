#pragma once
// The keyboard's player keys, anywhere in the program: keypad 0 stop, 2 next, 8 previous,
// 5 pause or start, 4 and 6 five seconds back and forward, + and - the volume by five.
// The keyboard's media keys act as the keypad's: play/pause as 5, stop as 0, next as 2 and
// previous as 8.
#include <Qt>

class MediaPlayer;

class PlayerShortcuts {
public:
    enum Key { Keypad0, Keypad2, Keypad4, Keypad5, Keypad6, Keypad8, KeypadPlus, KeypadMinus };
    enum Effect { None, Handled, PositionChanged, VolumeChanged };

    // Acts on the player (null: nothing). The effect tells the caller which bus message to send.
    static Effect Press(MediaPlayer* player, Key key);
    // The player key of a pressed key: keypad keys need the keypad modifier; a media key
    // counts only when `mediaKeys` (the main window has the focus). False for other keys.
    static bool FromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, bool mediaKeys, Key& out);
    // The player key of a global hot key's id (101/179 play-pause, 102/178 stop, 103/177
    // previous, 104/176 next). False for other ids.
    static bool FromHotKeyId(int id, Key& out);
};
