#pragma once
// The keyboard's player keys, anywhere in the program: keypad 0 stop, 2 next, 8 previous,
// 5 pause or start, 4 and 6 five seconds back and forward, + and - the volume by five.
class MediaPlayer;

class PlayerShortcuts {
public:
    enum Key { Keypad0, Keypad2, Keypad4, Keypad5, Keypad6, Keypad8, KeypadPlus, KeypadMinus };
    enum Effect { None, Handled, PositionChanged, VolumeChanged };

    // Acts on the player (null: nothing). The effect tells the caller which bus message to send.
    static Effect Press(MediaPlayer* player, Key key);
};
