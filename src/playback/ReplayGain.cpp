/*
 * Computes the playback factor from tagged gains, and moves the mode and pre-amp between the
 * "Player" settings and the engine's configuration. ModeName and ParseMode convert between the
 * three modes and their text names.
 */
#include "playback/ReplayGain.h"

#include <algorithm>
#include <cmath>

#include "core/AppSettings.h"
#include "playback/MediaPlayerEngine.h"

float ReplayGain::Factor(const ReplayGainInfo& info, int mode, double preampDb) {
    // Off and any unknown number give 1.
    if (mode != RGM_Track && mode != RGM_Album) return 1.0f;
    std::optional<double> gain = info.trackGain;
    std::optional<double> peak = info.trackPeak;
    if (mode == RGM_Album && info.albumGain) {
        gain = info.albumGain;
        // An album's peak is at least its track's: the track's still bounds the boost.
        if (info.albumPeak) peak = info.albumPeak;
    }
    if (!gain || !std::isfinite(*gain)) return 1.0f;  // an untagged file is left as it is, pre-amp and all
    // +3 dB with no pre-amp gives 1.413; with peak 0.9 that would reach 1.27, so the factor
    // becomes 1 / 0.9 = 1.111.
    double factor = std::pow(10.0, (*gain + preampDb) / 20.0);
    if (peak && std::isfinite(*peak) && *peak > 0 && factor * *peak > 1.0) factor = 1.0 / *peak;
    return static_cast<float>(factor);
}

int ReplayGain::ParseMode(const std::string& name) {
    for (int mode : {RGM_Off, RGM_Track, RGM_Album})
        if (name == ModeName(mode)) return mode;
    return -1;
}

const char* ReplayGain::ModeName(int mode) {
    switch (mode) {
        case RGM_Track: return "track";
        case RGM_Album: return "album";
        default: return "off";
    }
}

void ReplayGain::Load(AppSettings& settings, MediaPlayerEngine& engine) {
    int mode = RGM_Off, preamp = 0;
    settings.ReadInt("Player", kModeKey, mode, RGM_Off);
    settings.ReadInt("Player", kPreampKey, preamp, 0);
    // A stored number outside 0..2 falls back to off.
    if (mode < RGM_Off || mode > RGM_Album) mode = RGM_Off;
    engine.SetConfig(MECO_ReplayGainMode, mode);
    engine.SetConfig(MECO_ReplayGainPreamp, std::clamp(preamp, -kPreampLimit, kPreampLimit));
}

void ReplayGain::Save(AppSettings& settings, MediaPlayerEngine& engine) {
    // An engine without gain settings leaves the stored ones as they were.
    if (!engine.IsConfigSupported(MECO_ReplayGainMode)) return;
    settings.WriteInt("Player", kModeKey, engine.GetConfig(MECO_ReplayGainMode));
    settings.WriteInt("Player", kPreampKey, engine.GetConfig(MECO_ReplayGainPreamp));
}
