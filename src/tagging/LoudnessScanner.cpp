/*
 * Run hands track indexes to threads through an atomic counter. Each Measure decodes one file into
 * an EBU R128 meter and records loudness, peak and gain in that track's slot. The meters are kept
 * until every thread has finished, so album mode can compute one loudness over all of them and
 * take the highest track peak. WriteTags then stores ReplayGain values through TagLibTagger,
 * skipping tracks that have an error or no gain. Cancel stops the decode loops and both later
 * steps.
 */
#include "tagging/LoudnessScanner.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "platform/ebur128/Ebur128Meter.h"
#include "platform/ffmpeg/FfmpegAudioDecoder.h"
#include "platform/taglib/TagLibTagger.h"

namespace {
// Gives an empty text for Ok.
const char* DecoderError(FfmpegAudioDecoder::Result r) {
    switch (r) {
    case FfmpegAudioDecoder::FileOpen: return "cannot open the file";
    case FfmpegAudioDecoder::FileForm: return "not a media file";
    case FfmpegAudioDecoder::NoCodec: return "no decoder for its audio";
    case FfmpegAudioDecoder::Memory: return "out of memory";
    case FfmpegAudioDecoder::Ok: break;
    }
    return "";
}
}  // namespace

LoudnessScanner::LoudnessScanner(std::vector<std::string> files, bool album) : m_album(album) {
    m_tracks.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) m_tracks[i].path = std::move(files[i]);
}

// -23 LUFS gives +5 dB and -8 LUFS gives -10 dB. -100 LUFS would give 82 dB, which is clamped to
// 60.
double LoudnessScanner::GainFor(double lufs) { return std::clamp(kReferenceLufs - lufs, -kGainLimit, kGainLimit); }

std::optional<double> LoudnessScanner::AlbumGain() const {
    if (!m_albumLoudness) return std::nullopt;
    return GainFor(*m_albumLoudness);
}

void LoudnessScanner::Measure(size_t index, Ebur128Meter** meterOut) {
    LoudnessTrack& t = m_tracks[index];
    // Loudness is measured on the file's own samples: mixing a mono file to stereo would
    // add 3 dB, and resampling would move the true peak.
    auto decoder = std::make_unique<FfmpegAudioDecoder>();
    FfmpegAudioDecoder::Result r = decoder->Open(t.path, false, false, 44100, 2);
    if (r == FfmpegAudioDecoder::Ok) {
        const FfmpegAudioDecoder::Info info = decoder->GetInfo();
        // The first open only learns the file's format, and a reopen with its own rate and channel
        // count avoids any conversion.
        if (info.sampleRate != 44100 || info.channels != 2)
            r = decoder->Open(t.path, false, false, info.sampleRate, info.channels);
    }
    if (r != FfmpegAudioDecoder::Ok) {
        t.error = DecoderError(r);
        return;
    }
    // Read after a possible reopen, so the values describe the stream actually decoded.
    const int channels = decoder->GetInfo().channels;
    auto meter = std::make_unique<Ebur128Meter>(channels, decoder->GetInfo().sampleRate);
    if (!meter->IsValid()) {
        t.error = "cannot measure this channel layout";
        return;
    }
    constexpr size_t kFrames = 8192;
    // Holds kFrames frames of every channel.
    std::vector<float> buf(kFrames * static_cast<size_t>(channels));
    while (!m_cancel) {
        const size_t got = decoder->Read(buf.data(), kFrames);
        if (got == 0) break;
        if (!meter->Add(buf.data(), got)) {
            t.error = "cannot measure its samples";
            return;
        }
    }
    // A cancelled track keeps no loudness, no meter and no error.
    if (m_cancel) return;
    t.loudness = meter->Loudness();
    t.peak = meter->TruePeak();
    // Silence gives no loudness and therefore no gain, so WriteTags skips the track. The meter's
    // ownership passes to Run through meterOut.
    if (t.loudness) t.gain = GainFor(*t.loudness);
    *meterOut = meter.release();
}

void LoudnessScanner::Run(unsigned threads) {
    const size_t n = m_tracks.size();
    std::vector<std::unique_ptr<Ebur128Meter>> meters(n);
    // Each thread writes only the slots of the indexes it took, so no lock is needed. The pointers
    // are wrapped after the join.
    std::vector<Ebur128Meter*> raw(n, nullptr);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Never more threads than files: 3 files on 8 cores use 3 threads, and 0 files use 1 thread,
    // which finds no work.
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(n, 1)));
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment gives each index to exactly one thread.
        for (size_t i = next++; i < n && !m_cancel; i = next++) {
            Measure(i, &raw[i]);
            ++m_done;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    // The calling thread works too, which is why the pool starts at 1.
    work();
    for (auto& t : pool) t.join();
    // Owned from here on, so every meter is freed when Run returns, cancelled or not.
    for (size_t i = 0; i < n; ++i) meters[i].reset(raw[i]);
    if (m_cancel) return;
    if (m_album) {
        std::vector<const Ebur128Meter*> all;
        for (size_t i = 0; i < n; ++i) {
            if (!meters[i]) continue;
            all.push_back(meters[i].get());
            // The album peak is the highest true peak of the measured tracks.
            m_albumPeak = std::max(m_albumPeak, m_tracks[i].peak);
        }
        m_albumLoudness = Ebur128Meter::Loudness(all);
    }
}

size_t LoudnessScanner::WriteTags() {
    if (m_cancel) return 0;
    TagLibTagger tagger;
    // The album gain is used only in album mode, and only when an album loudness was measured.
    const std::optional<double> albumGain = m_album ? AlbumGain() : std::nullopt;
    size_t written = 0;
    for (LoudnessTrack& t : m_tracks) {
        if (!t.error.empty() || !t.gain) continue;
        ReplayGainInfo info;
        info.trackGain = t.gain;
        info.trackPeak = t.peak;
        if (albumGain) {
            info.albumGain = albumGain;
            info.albumPeak = m_albumPeak;
        }
        t.written = tagger.WriteReplayGain(t.path, info);
        if (t.written) ++written;
        else t.error = "cannot write its tags";
    }
    return written;
}
