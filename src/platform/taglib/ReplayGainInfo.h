#pragma once
// The loudness gains a file's tags carry, as the tagger reads and writes them. Gains are
// in dB to the ReplayGain reference (-18 LUFS); peaks are linear, 1.0 being full scale.
// An empty field is one the tags don't have.
#include <optional>

struct ReplayGainInfo {
    std::optional<double> trackGain;
    std::optional<double> trackPeak;
    std::optional<double> albumGain;
    std::optional<double> albumPeak;

    bool Empty() const { return !trackGain && !trackPeak && !albumGain && !albumPeak; }
};
