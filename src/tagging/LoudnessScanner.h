#pragma once
// Measures the EBU R128 loudness and true peak of media files and tags them with the
// gains that bring them to the ReplayGain reference (-18 LUFS). Each file is decoded
// once, at its own rate and channel count, on as many threads as there are cores; in
// album mode the album's loudness comes from the same pass, all tracks taken as one
// programme.
//
// Run blocks; Cancel, Done and Total may be called from any other thread meanwhile
// (a progress window polls them). The results are read after Run returned.
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class Ebur128Meter;

struct LoudnessTrack {
    std::string path;
    std::string error;               // why it could not be measured or tagged; empty when fine
    std::optional<double> loudness;  // integrated, LUFS; empty for silence or failure
    double peak = 0.0;               // true peak, linear
    std::optional<double> gain;      // dB to the reference; empty when there is nothing to tag
    bool written = false;            // WriteTags stored the gains
};

class LoudnessScanner {
public:
    static constexpr double kReferenceLufs = -18.0;
    // Gains are kept within what every reader takes as a real gain.
    static constexpr double kGainLimit = 60.0;

    LoudnessScanner(std::vector<std::string> files, bool album);

    // threads 0: one per core (at least one, never more than the files).
    void Run(unsigned threads = 0);
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }
    size_t Done() const { return m_done; }
    size_t Total() const { return m_tracks.size(); }

    const std::vector<LoudnessTrack>& Tracks() const { return m_tracks; }
    bool IsAlbum() const { return m_album; }
    std::optional<double> AlbumLoudness() const { return m_albumLoudness; }
    std::optional<double> AlbumGain() const;
    double AlbumPeak() const { return m_albumPeak; }

    // Writes each measured file's track gain and peak (and in album mode the album's) in
    // its container's convention. Returns the files written; failures set their error.
    size_t WriteTags();

    // The gain to the reference of a loudness, kept within kGainLimit.
    static double GainFor(double lufs);

private:
    void Measure(size_t index, Ebur128Meter** meter);

    bool m_album;
    std::vector<LoudnessTrack> m_tracks;
    std::atomic<bool> m_cancel{false};
    std::atomic<size_t> m_done{0};
    std::optional<double> m_albumLoudness;
    double m_albumPeak = 0.0;
};
