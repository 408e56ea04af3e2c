#pragma once
// The state behind an AudioStream, shared between its owner and the mixer thread.
// Internal to the audio layer. Every field is guarded by `mutex` unless noted.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioEqualizer.h"
#include "platform/audio/AudioStream.h"
#include "platform/ffmpeg/FfmpegAudioDecoder.h"
#include "platform/fftw/FftwRealFft.h"

class AudioMixer;

struct AudioStream::Impl {
    std::mutex mutex;
    uint64_t generation = 0;  // constant after creation
    bool decodeOnly = false;  // constant after creation
    int rate = 44100;         // mixing format, constant
    int channels = 2;
    FfmpegAudioDecoder decoder;
    AudioEqualizer equalizer;
    AudioChannelInfo info;
    std::weak_ptr<AudioMixer> mixer;

    AudioChannelState state = AudioChannelState::Stopped;
    bool drained = false;     // the decoder gave its last frame
    bool playedOut = false;   // the last frame was heard; Play restarts
    int64_t endAt = -1;       // output frame after the last one of this stream
    int64_t nextPos = 0;      // stream frame of the next frame to mix

    // Which stream frames went to which output frames, for the position heard now.
    struct Span {
        int64_t out, pos, count;
    };
    std::deque<Span> spans;

    // Volume, with slides on the output clock (frames).
    float volFrom = 1.0f, volTo = 1.0f;
    int64_t slideStart = 0, slideEnd = 0;
    float gain = 1.0f;  // loudness correction, applied with the volume

    // What this stream put into the mix, by output frame, for levels, samples and FFT.
    std::vector<float> history;
    int64_t historyEnd = 0;  // output frame after the last one stored
    std::unique_ptr<FftwRealFft> fft;

    std::vector<float> scratch;

    // Gapless joins. `follower` starts playing at the output frame right after this
    // stream's last one (the link ends then). Lock order: a stream's mutex before its
    // follower's. `joined`: this stream was started so, not by Play. `startAt`: output
    // frame where its first frame goes (mid-block after a join). `mixedBlock`: output
    // frame of the block it was last mixed into, so a join never mixes it twice.
    // `gone`: its AudioStream was destroyed; a join must not start it.
    std::shared_ptr<Impl> follower;
    bool joined = false;
    bool gone = false;
    int64_t startAt = 0;
    int64_t mixedBlock = -1;

    // End callback; its own lock so that a callback never runs after the stream's
    // destruction returned.
    std::recursive_mutex callbackMutex;
    std::function<void(uint64_t)> onEnd;
    bool freed = false;

    static constexpr int64_t kHistoryFrames = 16384;

    float VolumeAt(int64_t frame) const;
    // Rendering thread, with `mutex` held: adds up to `frames` frames at output frame
    // `outStart` into `mix`, or writes them there when `first` (mix holds nothing yet).
    // Returns how many it gave.
    size_t MixInto(float* mix, size_t frames, int64_t outStart, bool first);
    // Applies equalizer and volume to `frames` frames starting at output frame `outStart`
    // (decode-only streams pass -1 for a fixed volume).
    void Process(float* buf, size_t frames, int64_t outStart);
    void StoreHistory(const float* buf, size_t frames, int64_t outStart);
    // Copies the `frames` frames before output frame `end` out of the history.
    void ReadHistory(float* out, size_t frames, int64_t end) const;
    double PositionAt(int64_t heard) const;
    void ResetPlayback(int64_t pos);
};
