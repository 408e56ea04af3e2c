#pragma once
// Turns the gains of a file's tags into the factor its samples are played at: the track
// or the album gain (album mode falls back to the track gain where the file has no album
// gain), plus the pre-amp, lowered where needed so that the file's peak stays at or
// below full scale. Also where the player keeps its gain settings ("Player" section).
#include <string>

#include "platform/taglib/ReplayGainInfo.h"

class AppSettings;
class MediaPlayerEngine;

enum ReplayGainMode { RGM_Off = 0, RGM_Track = 1, RGM_Album = 2 };

class ReplayGain {
public:
    static constexpr int kPreampLimit = 150;  // tenths of a dB, either way
    static constexpr const char* kModeKey = "ReplayGain";
    static constexpr const char* kPreampKey = "ReplayGain pre-amp";

    // 1 when off or when the file carries no gain for the mode.
    static float Factor(const ReplayGainInfo& info, int mode, double preampDb);

    // "off", "track", "album" → the mode; -1 for anything else.
    static int ParseMode(const std::string& name);
    static const char* ModeName(int mode);

    // The stored mode and pre-amp into the engine (off and 0 dB when none are stored),
    // and the engine's back into the settings.
    static void Load(AppSettings& settings, MediaPlayerEngine& engine);
    static void Save(AppSettings& settings, MediaPlayerEngine& engine);
};
