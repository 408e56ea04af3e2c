#include "ui/PlayerShortcuts.h"

#include <algorithm>

#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"

PlayerShortcuts::Effect PlayerShortcuts::Press(MediaPlayer* player, Key key) {
    if (!player || !player->GetEngine()) return None;
    MediaPlayerEngine* engine = player->GetEngine();
    switch (key) {
        case Keypad0: player->Stop(); return Handled;
        case Keypad2: player->Next(); return Handled;
        case Keypad8: player->Previous(); return Handled;
        case Keypad5:
            if (engine->GetPlayState() == PS_Playing) player->Pause();
            else player->Start();
            return Handled;
        case Keypad4: {
            const double pos = engine->GetMediaPos();
            if (pos > 5) engine->SetMediaPos(pos - 5);
            return PositionChanged;
        }
        case Keypad6: {
            const double pos = engine->GetMediaPos();
            if (pos < engine->GetMediaLength() - 5) engine->SetMediaPos(pos + 5);
            return PositionChanged;
        }
        case KeypadPlus: engine->SetVolume(std::min(engine->GetVolume() + 5, 100)); return VolumeChanged;
        case KeypadMinus: engine->SetVolume(std::max(engine->GetVolume() - 5, 0)); return VolumeChanged;
    }
    return None;
}
