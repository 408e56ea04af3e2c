#pragma once
// Fixtures and measurements of joins between two media: halves of one continuous
// 441 Hz tone (a whole number of periods in each half, so the second starts where the
// first ends) made with ffmpeg, and what a rendered WAV shows where they meet.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "playback/PlaybackTestSupport.h"
#include "support/TestSupport.h"

namespace gapless {

constexpr double kToneHz = 441.0;
constexpr double kToneDbfs = -6.0;
inline double ToneAmplitude() { return std::pow(10.0, kToneDbfs / 20.0); }

// Part of the tone from `from` seconds on, `seconds` long, at `rate` Hz, encoded by the
// file's extension with `codecArgs` (e.g. libmp3lame, whose header carries the encoder's
// delay and padding).
inline bool MakeTonePart(const std::string& path, double from, double seconds, int rate,
                         const std::vector<std::string>& codecArgs = {}, double hz = kToneHz) {
    std::ostringstream wave;
    wave.precision(12);
    wave << ToneAmplitude() << "*sin(2*PI*" << hz << "*(t+" << from << "))";
    std::ostringstream src;
    src << "aevalsrc=" << wave.str() << "|" << wave.str() << ":s=" << rate << ":d=" << seconds;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                     "-i", src.str(), "-af", "aformat=channel_layouts=stereo"};
    argv.insert(argv.end(), codecArgs.begin(), codecArgs.end());
    argv.push_back(path);
    return testsupport::RunProgram(argv) == 0;
}

struct Join {
    double soundSeconds = 0;   // up to the last sample that is not silence
    double longestSilence = 0; // longest run of silent frames inside the sound, seconds
    double maxStep = 0;        // largest change from one left sample to the next
    double toneStep = 0;       // the largest such change of the undisturbed tone
    double maxError = 0;       // largest distance from the ideal tone (lossless media)
};

// The whole sound, or only the window [from, to) seconds of it (around one join, when
// the render also holds a seek or a pause).
inline Join Measure(const WavData& wav, double hz = kToneHz, double from = 0.0, double to = 1e9) {
    Join j;
    const size_t ch = static_cast<size_t>(wav.channels);
    const size_t frames = ch ? wav.samples.size() / ch : 0;
    const size_t first = std::min(frames, static_cast<size_t>(std::max(0.0, from) * wav.sampleRate));
    auto silent = [&](size_t f) {
        for (size_t c = 0; c < ch; ++c)
            if (std::fabs(wav.samples[f * ch + c]) > 1e-3f) return false;
        return true;
    };
    size_t end = frames;
    while (end > 0 && silent(end - 1)) --end;
    j.soundSeconds = static_cast<double>(end) / wav.sampleRate;
    end = std::min(end, static_cast<size_t>(std::min(to, 1e6) * wav.sampleRate));
    size_t run = 0, longest = 0;
    for (size_t f = first; f < end; ++f) {
        run = silent(f) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    j.longestSilence = static_cast<double>(longest) / wav.sampleRate;
    const double a = ToneAmplitude();
    j.toneStep = 2.0 * a * std::sin(M_PI * hz / wav.sampleRate);
    for (size_t f = first; f + 1 < end; ++f)
        j.maxStep = std::max(j.maxStep, double(std::fabs(wav.samples[(f + 1) * ch] - wav.samples[f * ch])));
    for (size_t f = first; f < end; ++f) {
        double ideal = a * std::sin(2.0 * M_PI * hz * static_cast<double>(f) / wav.sampleRate);
        j.maxError = std::max(j.maxError, std::fabs(wav.samples[f * ch] - ideal));
    }
    return j;
}

inline std::ostream& operator<<(std::ostream& os, const Join& j) {
    return os << "sound " << j.soundSeconds << " s, longest silence " << j.longestSilence * 1000 << " ms, max step "
              << j.maxStep << " (tone " << j.toneStep << "), max error " << j.maxError;
}

}  // namespace gapless
