/*
 * Implements the stream in two halves. Impl's MixInto runs on the rendering thread with the stream
 * mutex held: it decodes a block, applies equalizer, volume and gain, keeps the result in a ring
 * indexed by output frame, and records a span tying those output frames to stream frames. The
 * public methods take the same mutex and read the mixer's Heard count, before locking, to turn
 * that bookkeeping into the position, volume, level, samples and spectrum heard now. Slides are
 * measured in output frames. Decode-only streams bypass the mixer and are read through Decode.
 */
#include "platform/audio/AudioStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/log/PlatformLog.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioStreamImpl.h"

namespace {

// Starts at 1 so no stream gets generation 0; atomic so concurrent opens get distinct numbers.
std::atomic<uint64_t> g_nextGeneration{1};

// GetFft reads this many frames of history and writes half as many magnitudes.
constexpr int kFftSize = 4096;

int MapResult(FfmpegAudioDecoder::Result r) {
    switch (r) {
        case FfmpegAudioDecoder::Ok: return AE_OK;
        case FfmpegAudioDecoder::FileOpen: return AE_FILEOPEN;
        case FfmpegAudioDecoder::FileForm: return AE_FILEFORM;
        case FfmpegAudioDecoder::NoCodec: return AE_CODEC;
        case FfmpegAudioDecoder::Memory: return AE_MEM;
    }
    // Any decoder result outside the listed cases.
    return AE_UNKNOWN;
}

}  // namespace

// ---- Impl ----------------------------------------------------------------------------

float AudioStream::Impl::VolumeAt(int64_t frame) const {
    // No slide (end not after start) or a frame past its end gives the target. Example: slide
    // 1000..2000 from 1.0 to 0.0; frame 1500 gives t = 0.5 and volume 0.5.
    if (slideEnd <= slideStart || frame >= slideEnd) return volTo;
    if (frame <= slideStart) return volFrom;
    double t = static_cast<double>(frame - slideStart) / static_cast<double>(slideEnd - slideStart);
    return static_cast<float>(volFrom + (volTo - volFrom) * t);
}

void AudioStream::Impl::Process(float* buf, size_t frames, int64_t outStart) {
    // Equalizer first, then volume times gain, so history and levels reflect both.
    if (equalizer.IsActive()) equalizer.Process(buf, frames);
    const size_t ch = static_cast<size_t>(channels);
    // The block [outStart, outStart+frames) misses the slide entirely, or the stream is
    // decode-only (outStart < 0): one factor serves every frame, and a factor of exactly 1 skips
    // the multiply.
    if (outStart < 0 || slideEnd <= slideStart || outStart >= slideEnd ||
        outStart + static_cast<int64_t>(frames) <= slideStart) {
        float v = (outStart < 0 ? volTo : VolumeAt(outStart)) * gain;
        if (v != 1.0f)
            for (size_t i = 0; i < frames * ch; ++i) buf[i] *= v;
        return;
    }
    // The block overlaps the slide: each frame gets its own volume.
    for (size_t i = 0; i < frames; ++i) {
        float v = VolumeAt(outStart + static_cast<int64_t>(i)) * gain;
        for (size_t c = 0; c < ch; ++c) buf[i * ch + c] *= v;
    }
}

void AudioStream::Impl::StoreHistory(const float* buf, size_t frames, int64_t outStart) {
    const size_t ch = static_cast<size_t>(channels);
    // Allocated on first store; kHistoryFrames frames of `channels` floats, slot = output frame
    // modulo kHistoryFrames.
    if (history.empty()) history.assign(static_cast<size_t>(kHistoryFrames) * ch, 0.0f);
    // Copies frames into the ring from output frame `at` on, in at most two pieces.
    auto put = [&](int64_t at, const float* src, size_t count) {
        while (count > 0) {
            // Example: output frame 20000 lands in slot 20000 % 16384 = 3616.
            size_t slot = static_cast<size_t>(at % kHistoryFrames);
            // Stops at the ring's end so a wrapping copy splits into two pieces.
            size_t n = std::min(count, static_cast<size_t>(kHistoryFrames) - slot);
            if (src) {
                std::copy_n(src, n * ch, &history[slot * ch]);
                src += n * ch;
            } else {
                std::fill_n(&history[slot * ch], n * ch, 0.0f);
            }
            at += static_cast<int64_t>(n);
            count -= n;
        }
    };
    // Output frames this stream didn't take part in are silence for it.
    int64_t gapStart = std::max(historyEnd, outStart - kHistoryFrames);
    // Capped at kHistoryFrames before outStart, since older gap frames would be overwritten
    // anyway: historyEnd 0 and outStart 50000 zero only frames 33616..49999.
    if (gapStart < outStart) put(gapStart, nullptr, static_cast<size_t>(outStart - gapStart));
    // A block longer than the ring keeps only its last kHistoryFrames frames: 20000 frames skip
    // the first 3616.
    if (frames > static_cast<size_t>(kHistoryFrames)) {
        buf += (frames - kHistoryFrames) * ch;
        outStart += static_cast<int64_t>(frames) - kHistoryFrames;
        frames = kHistoryFrames;
    }
    put(outStart, buf, frames);
    historyEnd = outStart + static_cast<int64_t>(frames);
}

void AudioStream::Impl::ReadHistory(float* out, size_t frames, int64_t end) const {
    const size_t ch = static_cast<size_t>(channels);
    const int64_t first = end - static_cast<int64_t>(frames);
    for (size_t i = 0; i < frames; ++i) {
        int64_t f = first + static_cast<int64_t>(i);
        // Silence for any frame never stored: before 0, at or after historyEnd, or older than the
        // ring still holds.
        if (history.empty() || f < 0 || f >= historyEnd || f < historyEnd - kHistoryFrames) {
            std::fill_n(out + i * ch, ch, 0.0f);
        } else {
            size_t slot = static_cast<size_t>(f % kHistoryFrames);
            for (size_t c = 0; c < ch; ++c) out[i * ch + c] = history[slot * ch + c];
        }
    }
}

size_t AudioStream::Impl::MixInto(float* mix, size_t frames, int64_t outStart, bool first) {
    // Once drained, nothing more is decoded until ResetPlayback clears the flag.
    if (drained) return 0;
    const size_t ch = static_cast<size_t>(channels);
    // The first stream of a block decodes straight into the mix: one pass less.
    float* dst = mix;
    if (!first) {
        if (scratch.size() < frames * ch) scratch.resize(frames * ch);
        dst = scratch.data();
    }
    size_t got = decoder.Read(dst, frames);
    // A short read is the end: outStart 10240, frames 1024, got 300 gives endAt 10540.
    if (got < frames) {
        drained = true;
        endAt = outStart + static_cast<int64_t>(got);
    }
    if (got == 0) return 0;
    Process(dst, got, outStart);
    StoreHistory(dst, got, outStart);
    if (!first)
        for (size_t i = 0; i < got * ch; ++i) mix[i] += dst[i];
    // Output frames outStart.. were stream frames nextPos..; the deque keeps the newest 256 spans.
    spans.push_back(Span{outStart, nextPos, static_cast<int64_t>(got)});
    if (spans.size() > 256) spans.pop_front();
    nextPos += static_cast<int64_t>(got);
    return got;
}

// Searches spans newest first for the last one starting at or before `heard`; the offset into it
// is capped at its count, so silence after a span holds the position at its end. Example: span out
// 44100, pos 0, count 1024 and heard 44600 give frame 500.
double AudioStream::Impl::PositionAt(int64_t heard) const {
    int64_t pos = nextPos;
    if (!spans.empty()) {
        // `heard` before every span falls back to the oldest one's start; no spans at all (just
        // after a reset) gives nextPos.
        pos = spans.front().pos;
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            if (it->out <= heard) {
                pos = it->pos + std::min(heard - it->out, it->count);
                break;
            }
        }
    }
    return static_cast<double>(pos) / rate;
}

// After a seek: old spans no longer match the decoder, and clearing drained, playedOut and endAt
// lets the stream be mixed and reach its end again.
void AudioStream::Impl::ResetPlayback(int64_t pos) {
    spans.clear();
    nextPos = pos;
    drained = false;
    playedOut = false;
    endAt = -1;
}

// ---- AudioStream ---------------------------------------------------------------------

AudioStream::AudioStream(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}

AudioStream::~AudioStream() {
    // Out of the mixer first, so no later block picks this stream up.
    if (auto mixer = d->mixer.lock()) mixer->Remove(d.get());
    {
        // A block being mixed still holds this stream: it must neither start its
        // follower nor be started as one.
        std::lock_guard<std::mutex> lock(d->mutex);
        d->follower.reset();
        d->gone = true;
    }
    // freed and the cleared onEnd are set under the callback lock, so this waits for an end
    // callback already running.
    std::lock_guard<std::recursive_mutex> lock(d->callbackMutex);
    d->freed = true;
    d->onEnd = nullptr;
}

std::unique_ptr<AudioStream> AudioStream::OpenFile(const std::string& path, unsigned flags) {
    auto impl = std::make_shared<Impl>();
    impl->decodeOnly = (flags & DecodeOnly) != 0;
    std::shared_ptr<AudioMixer> mixer;
    // A decode-only stream takes its format from the configured output and needs no initialised
    // layer; a playback stream needs the current mixer, else AE_INIT.
    if (impl->decodeOnly) {
        AudioOutputConfig config = AudioLibrary::GetOutputConfig();
        impl->rate = config.sampleRate;
        impl->channels = config.channels;
    } else {
        mixer = AudioMixer::Current();
        if (!mixer) {
            AudioLibrary::SetLastError(AE_INIT);
            return nullptr;
        }
        impl->rate = mixer->SampleRate();
        impl->channels = mixer->Channels();
    }
    // The decoder converts to the mixing rate and channels set above.
    auto result = impl->decoder.Open(path, (flags & Module) != 0, (flags & Prescan) != 0, impl->rate,
                                     impl->channels);
    if (result != FfmpegAudioDecoder::Ok) {
        PlatformLog::Write("@3 AudioStream::OpenFile. Cannot open %s: %d\r\n", path.c_str(), MapResult(result));
        AudioLibrary::SetLastError(MapResult(result));
        return nullptr;
    }
    const auto& di = impl->decoder.GetInfo();
    impl->info.sampleRate = di.sampleRate;
    impl->info.channels = di.channels;
    impl->info.originalBits = di.bits;
    impl->info.codec = di.codec;
    impl->info.format = di.format;
    impl->equalizer = AudioEqualizer(impl->rate);
    // Taken only after a successful open, so failed opens use up no number.
    impl->generation = g_nextGeneration++;
    if (mixer) {
        // Added to the mixer only once fully set up; the state is still Stopped.
        impl->mixer = mixer;
        mixer->Add(impl);
    }
    AudioLibrary::SetLastError(AE_OK);
    return std::unique_ptr<AudioStream>(new AudioStream(std::move(impl)));
}

std::unique_ptr<AudioStream> AudioStream::OpenModule(const std::string& path, unsigned flags) {
    return OpenFile(path, flags | Module);
}

double AudioStream::ProbeLength(const std::string& path) {
    FfmpegAudioDecoder decoder;
    // The format is irrelevant here, only the length is read; the last error is set on success and
    // failure alike.
    auto result = decoder.Open(path, false, false, 44100, 2);
    AudioLibrary::SetLastError(MapResult(result));
    return result == FfmpegAudioDecoder::Ok ? decoder.Length() : -1.0;
}

uint64_t AudioStream::Generation() const { return d->generation; }

void AudioStream::SetEndCallback(std::function<void(uint64_t)> callback) {
    std::lock_guard<std::recursive_mutex> lock(d->callbackMutex);
    d->onEnd = std::move(callback);
}

bool AudioStream::Play(bool restart) {
    auto mixer = d->mixer.lock();
    if (!mixer) {
        // Decode-only streams never have a mixer, hence AE_NOTAVAIL rather than AE_INIT.
        AudioLibrary::SetLastError(d->decodeOnly ? AE_NOTAVAIL : AE_INIT);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (restart || d->playedOut) {
            // A failed rewind returns before the state changes.
            if (!d->decoder.Seek(0)) {
                AudioLibrary::SetLastError(AE_POSITION);
                return false;
            }
            d->ResetPlayback(0);
        }
        // A stream started by a join keeps its place; any other starts with the next block.
        if (d->state != AudioChannelState::Playing) {
            d->startAt = 0;
            d->joined = false;
        }
        d->state = AudioChannelState::Playing;
    }
    // After the stream lock is released, so the mixer thread can take it.
    mixer->Wake();
    AudioLibrary::SetLastError(AE_OK);
    return true;
}

bool AudioStream::Pause() {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->state != AudioChannelState::Playing) {
        // Paused gives AE_ALREADY; Stopped or Stalled give AE_NOTAVAIL.
        AudioLibrary::SetLastError(d->state == AudioChannelState::Paused ? AE_ALREADY : AE_NOTAVAIL);
        return false;
    }
    d->state = AudioChannelState::Paused;
    AudioLibrary::SetLastError(AE_OK);
    return true;
}

bool AudioStream::Stop() {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->decodeOnly) {
        AudioLibrary::SetLastError(AE_NOTAVAIL);
        return false;
    }
    // Only the state changes: spans, nextPos and the decoder position stay, so Play resumes here.
    d->state = AudioChannelState::Stopped;
    AudioLibrary::SetLastError(AE_OK);
    return true;
}

AudioChannelState AudioStream::GetState() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->state;
}

double AudioStream::GetLength() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->decoder.Length();
}

double AudioStream::GetPosition() const {
    auto mixer = d->mixer.lock();
    int64_t heard = mixer ? mixer->Heard() : 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    // No mixer: the position is the frames decoded so far, nextPos / rate.
    if (!mixer) return static_cast<double>(d->nextPos) / d->rate;
    return d->PositionAt(heard);
}

bool AudioStream::SetPosition(double seconds) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // `!(seconds >= 0)` also rejects NaN; 1e-6 lets the exact length through despite rounding.
    if (!(seconds >= 0) || seconds > d->decoder.Length() + 1e-6) {
        AudioLibrary::SetLastError(AE_POSITION);
        return false;
    }
    if (!d->decoder.Seek(seconds)) {
        AudioLibrary::SetLastError(AE_POSITION);
        return false;
    }
    // 1.5 s at 44100 resets to stream frame 66150; the state is untouched.
    d->ResetPlayback(std::llround(seconds * d->rate));
    AudioLibrary::SetLastError(AE_OK);
    return true;
}

bool AudioStream::SetVolume(float volume) {
    std::lock_guard<std::mutex> lock(d->mutex);
    volume = std::clamp(volume, 0.0f, 1.0f);
    d->volFrom = d->volTo = volume;
    // Equal start and end make VolumeAt return volTo for every frame.
    d->slideStart = d->slideEnd = 0;
    return true;
}

float AudioStream::GetVolume() const {
    auto mixer = d->mixer.lock();
    int64_t heard = mixer ? mixer->Heard() : 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    // Evaluated at the frame heard, not the frame being mixed, so a slide reads as it sounds.
    return mixer ? d->VolumeAt(heard) : d->volTo;
}

bool AudioStream::SlideVolume(float target, int milliseconds) {
    auto mixer = d->mixer.lock();
    target = std::clamp(target, 0.0f, 1.0f);
    if (!mixer || milliseconds <= 0) return SetVolume(target);
    // The slide starts with the next frame mixed, so what is heard follows it exactly.
    int64_t start = mixer->Written();
    std::lock_guard<std::mutex> lock(d->mutex);
    // Starting from the value at that frame lets a new slide continue an old one without a jump.
    d->volFrom = d->VolumeAt(start);
    d->volTo = target;
    d->slideStart = start;
    // Widened to 64 bits before multiplying; 500 ms at 44100 spans 22050 frames.
    d->slideEnd = start + static_cast<int64_t>(milliseconds) * d->rate / 1000;
    return true;
}

bool AudioStream::IsSliding() const {
    auto mixer = d->mixer.lock();
    if (!mixer) return false;
    int64_t heard = mixer->Heard();
    std::lock_guard<std::mutex> lock(d->mutex);
    // Stays true until the slide's last frame is heard, which trails what was mixed.
    return d->slideEnd > d->slideStart && heard < d->slideEnd;
}

bool AudioStream::SetFollower(AudioStream* next) {
    if (next && (next == this || next->d->decodeOnly || d->decodeOnly ||
                 next->d->mixer.lock() != d->mixer.lock())) {
        AudioLibrary::SetLastError(AE_ILLPARAM);
        return false;
    }
    if (next) {
        // The follower's lock is released before this stream's is taken, so both are never held
        // together.
        std::lock_guard<std::mutex> lock(next->d->mutex);
        if (next->d->state == AudioChannelState::Playing) {
            AudioLibrary::SetLastError(AE_ALREADY);
            return false;
        }
        next->d->decoder.Prefetch();
    }
    std::lock_guard<std::mutex> lock(d->mutex);
    d->follower = next ? next->d : nullptr;
    AudioLibrary::SetLastError(AE_OK);
    return true;
}

bool AudioStream::HasJoined() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->joined;
}

void AudioStream::SetGain(float gain) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // NaN, infinities and negatives become 1; 0 is accepted and mutes.
    d->gain = std::isfinite(gain) && gain >= 0.0f ? gain : 1.0f;
}

float AudioStream::GetGain() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->gain;
}

AudioChannelInfo AudioStream::GetInfo() const { return d->info; }

uint32_t AudioStream::GetLevel() const {
    auto mixer = d->mixer.lock();
    if (!mixer) return 0;
    int64_t heard = mixer->Heard();
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->state != AudioChannelState::Playing) return 0;
    // 20 ms ending at the frame heard: 882 frames at 44100.
    const size_t frames = static_cast<size_t>(d->rate / 50);  // 20 ms
    const size_t ch = static_cast<size_t>(d->channels);
    std::vector<float> buf(frames * ch);
    d->ReadHistory(buf.data(), frames, heard);
    float peak[2] = {0, 0};
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < ch; ++c) {
            float v = std::fabs(buf[i * ch + c]);
            // Channel 0 feeds the low word; channel 1 and any higher channels share the high word.
            float& p = peak[std::min<size_t>(c, 1)];
            if (v > p) p = v;
        }
    if (ch == 1) peak[1] = peak[0];
    // 1.0 and louder give 32768.
    auto word = [](float p) { return static_cast<uint32_t>(std::lround(std::min(p, 1.0f) * 32768.0f)); };
    return word(peak[0]) | (word(peak[1]) << 16);
}

size_t AudioStream::GetSamples(float* out, size_t count) const {
    auto mixer = d->mixer.lock();
    int64_t heard = mixer ? mixer->Heard() : 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    const size_t ch = static_cast<size_t>(d->channels);
    if (!mixer || d->state != AudioChannelState::Playing) {
        std::fill_n(out, count, 0.0f);
        return count;
    }
    // Whole frames only; leftover floats are zeroed: count 5 in stereo gives 2 frames and one
    // zero.
    const size_t frames = count / ch;
    d->ReadHistory(out, frames, heard);
    std::fill(out + frames * ch, out + count, 0.0f);
    return count;
}

bool AudioStream::GetFft(float* bins) const {
    auto mixer = d->mixer.lock();
    if (!mixer) {
        AudioLibrary::SetLastError(AE_NOTAVAIL);
        return false;
    }
    int64_t heard = mixer->Heard();
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->state != AudioChannelState::Playing) {
        // Not playing: zero bins, yet success.
        std::fill_n(bins, kFftSize / 2, 0.0f);
        return true;
    }
    const size_t ch = static_cast<size_t>(d->channels);
    std::vector<float> buf(kFftSize * ch);
    d->ReadHistory(buf.data(), kFftSize, heard);
    // Created on first use and kept.
    if (!d->fft) d->fft = std::make_unique<FftwRealFft>(kFftSize);
    // Hann window, built once for all streams.
    static const std::vector<float> window = [] {
        std::vector<float> w(kFftSize);
        for (int i = 0; i < kFftSize; ++i) w[i] = 0.5f - 0.5f * std::cos(2.0f * float(M_PI) * i / kFftSize);
        return w;
    }();
    float* in = d->fft->Input();
    // Channels are averaged into one signal before windowing.
    const float mono = 1.0f / static_cast<float>(ch);
    for (int i = 0; i < kFftSize; ++i) {
        float sum = 0;
        for (size_t c = 0; c < ch; ++c) sum += buf[i * ch + c];
        in[i] = sum * mono * window[i];
    }
    d->fft->Magnitudes(bins, 2.0f / kFftSize);
    return true;
}

bool AudioStream::SetEqualizerBand(int band, const AudioEqBand& params) {
    // `!(x > 0)` also rejects NaN centres and bandwidths.
    if (band < 0 || band >= AudioEqualizer::kMaxBands || !(params.centreHz > 0) || !(params.bandwidthOctaves > 0)) {
        AudioLibrary::SetLastError(AE_ILLPARAM);
        return false;
    }
    std::lock_guard<std::mutex> lock(d->mutex);
    AudioEqBand p = params;
    // Gain clamped to ±15 dB; other fields pass as given.
    p.gainDb = std::clamp(p.gainDb, -15.0f, 15.0f);
    d->equalizer.SetBand(band, p);
    return true;
}

bool AudioStream::GetEqualizerBand(int band, AudioEqBand* params) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (band < 0 || band >= AudioEqualizer::kMaxBands || !d->equalizer.IsBandUsed(band)) {
        AudioLibrary::SetLastError(AE_NOTAVAIL);
        return false;
    }
    // A null `params` just tests that the band is in use.
    if (params) *params = d->equalizer.GetBand(band);
    return true;
}

void AudioStream::RemoveEqualizer() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->equalizer.RemoveAll();
}

bool AudioStream::HasEqualizer() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // True if any band slot is in use, whatever its gain.
    for (int i = 0; i < AudioEqualizer::kMaxBands; ++i)
        if (d->equalizer.IsBandUsed(i)) return true;
    return false;
}

size_t AudioStream::Decode(float* out, size_t frames) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Playback streams are fed only by the mixer.
    if (!d->decodeOnly) {
        AudioLibrary::SetLastError(AE_NOTAVAIL);
        return 0;
    }
    size_t got = d->decoder.Read(out, frames);
    if (got < frames) d->drained = true;
    // outStart -1 applies volTo times gain and ignores slides; no history or spans are kept.
    d->Process(out, got, -1);
    d->nextPos += static_cast<int64_t>(got);
    return got;
}
