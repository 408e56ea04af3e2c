#pragma once
// EBU R128 loudness of one stream of float frames through libebur128: integrated
// loudness (LUFS) and true peak. Several meters together give the loudness of an album,
// as if their streams were played one after another. Not thread-safe: one meter per
// thread; different meters may be fed at once.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class Ebur128Meter {
public:
    // channels and rate of the frames that will be added. Channels are weighted in the
    // usual order (left, right, centre, LFE unweighted, surrounds).
    Ebur128Meter(int channels, int sampleRate);
    ~Ebur128Meter();
    Ebur128Meter(const Ebur128Meter&) = delete;
    Ebur128Meter& operator=(const Ebur128Meter&) = delete;

    bool IsValid() const;
    // Interleaved frames; false when the library refused them.
    bool Add(const float* frames, size_t count);

    // Integrated loudness in LUFS; empty when everything was below the gate (silence).
    std::optional<double> Loudness() const;
    // Highest true peak over the channels, linear (1.0 = full scale).
    double TruePeak() const;

    // The integrated loudness of all the meters' frames taken as one programme.
    static std::optional<double> Loudness(const std::vector<const Ebur128Meter*>& meters);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
