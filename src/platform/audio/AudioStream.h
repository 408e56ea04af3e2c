#pragma once
// One medium opened through the audio layer: a local file decoded by FFmpeg (every
// format it has, tracker modules through its libopenmpt demuxer) to float samples in
// the mixing format (AudioLibrary::GetSampleRate / GetChannels).
//
// A stream made for playback (the default) joins the mixer of the initialised layer;
// destroying it stops and frees it. A decode-only stream (DecodeOnly flag) needs no
// initialised layer and is read with Decode() (length probes, tests, tools).
//
// Position, level, samples and spectrum describe what is heard now: after the
// equalizer and the volume, corrected for the output's latency.
//
// Thread safety: every method may be called from any thread. The end callback runs on
// the layer's own thread (for a stepped output: inside AudioLibrary::Advance) and must
// only hand the notice on (post a message); it must not destroy its stream.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Stalled (waiting for data) is kept for callers' state tables; local files never stall.
enum class AudioChannelState { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

struct AudioChannelInfo {
    int sampleRate = 0;    // of the medium, before conversion
    int channels = 0;      // of the medium
    int originalBits = 0;  // bits per sample of the source, 0 when not meaningful (lossy)
    std::string codec;     // FFmpeg decoder name, e.g. "mp3float", "flac"
    std::string format;    // FFmpeg demuxer name, e.g. "mp3", "libopenmpt"
};

struct AudioEqBand {
    float centreHz = 1000.0f;
    float bandwidthOctaves = 1.0f;
    float gainDb = 0.0f;
};

class AudioStream {
public:
    enum Flags : unsigned {
        Prescan = 1u << 0,  // always scan every packet for the length (BASS pre-scan)
        DecodeOnly = 1u << 1,  // not played, read with Decode()
        Module = 1u << 2,   // open as a tracker module (libopenmpt demuxer) only
    };

    // Opens a local file ("file" protocol only: URLs and other protocols fail with
    // AE_FILEOPEN). nullptr on failure, the reason in AudioLibrary::GetLastError.
    // The length is exact: when the container only estimates it (e.g. VBR MP3 without
    // a header), every packet is scanned.
    static std::unique_ptr<AudioStream> OpenFile(const std::string& path, unsigned flags = 0);
    // Opens a tracker module (OpenFile with Module).
    static std::unique_ptr<AudioStream> OpenModule(const std::string& path, unsigned flags = 0);

    // Exact length in seconds of a local file without playing it; < 0 when it can't be
    // opened. Needs no initialised layer.
    static double ProbeLength(const std::string& path);

    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // A number unique to this stream within the process (never 0, never reused). The end
    // callback carries it, so whoever receives the notice later can check that it still
    // concerns the medium it has open.
    uint64_t Generation() const;

    // Called once when playback reaches the end (the last sample was heard); the stream
    // is then Stopped. Runs on the layer's thread. Set before Play.
    void SetEndCallback(std::function<void(uint64_t generation)> callback);

    // Play or resume; restart from the beginning when `restart`, or when the stream had
    // played to its end.
    bool Play(bool restart = false);
    bool Pause();  // AE_ALREADY when not playing
    bool Stop();   // stops; the position stays (callers rewind with SetPosition(0))
    AudioChannelState GetState() const;

    double GetLength() const;    // seconds
    double GetPosition() const;  // seconds, what is heard now
    bool SetPosition(double seconds);  // AE_POSITION past the end

    // Volume 0.0-1.0. Setting it ends any slide.
    bool SetVolume(float volume);
    float GetVolume() const;  // current, also during a slide
    // Slides the volume to `target` over `milliseconds` of the output clock; the slide
    // runs (and ends) whether or not the stream plays.
    bool SlideVolume(float target, int milliseconds);
    bool IsSliding() const;

    // Gapless playback: `next`, a stream of the same layer that is not playing, starts
    // at the output frame right after this stream's last one, inside the same block:
    // no silence and no overlap between them, whatever the block size. Its first
    // frames are decoded now, so the join costs the output thread no file reading.
    // nullptr removes the link. The link ends when it starts `next`.
    bool SetFollower(AudioStream* next);
    // True once this stream was started by its predecessor's end.
    bool HasJoined() const;

    // A fixed gain on top of the volume (linear; above 1 boosts): the medium's loudness
    // correction. 1 by default; negative or non-finite values count as 1.
    void SetGain(float gain);
    float GetGain() const;

    AudioChannelInfo GetInfo() const;

    // Peak levels of the last 20 ms heard: left in the low word, right in the high
    // word, 0-32768 each. 0 when not playing.
    uint32_t GetLevel() const;
    // The most recent `count` floats heard (interleaved in the mixing format, oldest
    // first). Returns the count written; silence when not playing.
    size_t GetSamples(float* out, size_t count) const;
    // 4096-point spectrum of what is heard (channels averaged, Hann window):
    // 2048 magnitudes, a full-scale sine peaking at about 0.5. false when unavailable.
    bool GetFft(float* bins2048) const;

    // Peaking equalizer: bands are added or changed in place (filter state is kept, so
    // changing a gain while playing doesn't click). A band at 0 dB costs nothing.
    bool SetEqualizerBand(int band, const AudioEqBand& params);  // band 0-9
    bool GetEqualizerBand(int band, AudioEqBand* params) const;
    void RemoveEqualizer();  // every band
    bool HasEqualizer() const;

    // Decode-only streams: the next `frames` frames in the mixing format, with the
    // equalizer and volume applied. Returns the frames written, 0 at the end.
    size_t Decode(float* out, size_t frames);

    struct Impl;
    explicit AudioStream(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> d;
};
