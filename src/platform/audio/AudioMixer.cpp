#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <pthread.h>

#include "platform/log/PlatformLog.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/AudioStreamImpl.h"

namespace {
std::mutex g_currentMutex;
std::shared_ptr<AudioMixer> g_current;
}

std::shared_ptr<AudioMixer> AudioMixer::Current() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return g_current;
}

void AudioMixer::SetCurrent(std::shared_ptr<AudioMixer> mixer) {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    g_current = std::move(mixer);
}

AudioMixer::AudioMixer(const AudioOutputConfig& config) : m_config(config) {
    m_stepped = config.stepped && config.kind != AudioOutputKind::Sdl;
}

AudioMixer::~AudioMixer() { Stop(); }

bool AudioMixer::Start() {
    m_sink = AudioSink::Create(m_config);
    if (!m_sink->Open(m_config, [this] { Wake(); })) {
        m_sink.reset();
        return false;
    }
    m_quit = false;
    // A stepped output renders inside Advance, on its caller's thread: a hand-over to a
    // thread of our own for every step would cost more than the mixing itself.
    if (!m_stepped) m_thread = std::thread(&AudioMixer::Run, this);
    return true;
}

void AudioMixer::Stop() {
    m_quit = true;
    std::lock_guard<std::mutex> renderLock(m_renderMutex);  // a stepped render in progress ends first
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_wakeFlag = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    if (m_sink) m_sink->Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& s : m_streams) {
        std::lock_guard<std::mutex> slock(s->mutex);
        s->state = AudioChannelState::Stopped;
    }
    m_streams.clear();
}

void AudioMixer::Add(const std::shared_ptr<AudioStream::Impl>& stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams.push_back(stream);
}

void AudioMixer::Remove(const AudioStream::Impl* stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams.erase(std::remove_if(m_streams.begin(), m_streams.end(),
                                   [stream](const auto& s) { return s.get() == stream; }),
                    m_streams.end());
}

void AudioMixer::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeFlag = true;
    }
    m_cv.notify_one();
}

int64_t AudioMixer::Heard() const { return m_sink ? m_sink->Heard() : 0; }

double AudioMixer::Advance(double seconds) {
    if (!m_stepped || seconds <= 0 || !m_sink) return 0;
    int64_t frames = std::llround(seconds * m_config.sampleRate);
    std::lock_guard<std::mutex> renderLock(m_renderMutex);
    const int64_t before = m_written;
    const int64_t block = static_cast<int64_t>(m_sink->BlockFrames());
    while (frames > 0 && !m_quit) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = m_streams;
        }
        size_t n = static_cast<size_t>(std::min(frames, block));
        RenderBlock(n);
        FireEnds();
        m_work.clear();
        frames -= static_cast<int64_t>(n);
    }
    return static_cast<double>(m_written - before) / m_config.sampleRate;
}

void AudioMixer::Run() {
    pthread_setname_np(pthread_self(), "harmoria-audio");
    const size_t block = m_sink->BlockFrames();
    while (!m_quit) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = m_streams;
        }
        bool anyPlaying = false;
        for (auto& s : m_work) {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (s->state == AudioChannelState::Playing) anyPlaying = true;
        }
        int64_t can = m_sink->Writable(anyPlaying);
        // Half a block at least: a sink that drains steadily would otherwise be topped up a
        // few frames at a time, waking this thread hundreds of times a second.
        const int64_t least = std::max<int64_t>(1, static_cast<int64_t>(block / 2));
        size_t rendered = 0;
        if (can >= least) {
            rendered = static_cast<size_t>(std::min<int64_t>(can, static_cast<int64_t>(block)));
            RenderBlock(rendered);
        }
        FireEnds();
        m_work.clear();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (rendered == 0) {
            // Until that much has drained at the output's rate (a sink that takes frames
            // in bursts wakes us sooner).
            const int64_t missing = least - std::max<int64_t>(can, 0);
            const auto wait = std::chrono::milliseconds(
                std::clamp<int64_t>(missing * 1000 / std::max(m_config.sampleRate, 1), 1, 20));
            m_cv.wait_for(lock, wait, [this] { return m_wakeFlag || m_quit.load(); });
            m_wakeFlag = false;
        }
    }
    m_work.clear();
}

void AudioMixer::RenderBlock(size_t frames) {
    const size_t ch = static_cast<size_t>(m_config.channels);
    if (m_mix.size() < frames * ch) m_mix.resize(frames * ch);
    float* mix = m_mix.data();
    const int64_t out = m_written;
    size_t covered = 0;
    bool first = true;  // nothing in the mix yet
    m_joins.clear();
    // Mixes one playing stream (its mutex held) from its start within the block on. A
    // stream that runs out hands the rest of the block to its follower, which starts
    // at the very next output frame.
    auto mixOne = [&](AudioStream::Impl& s) {
        s.mixedBlock = out;
        const size_t offset = static_cast<size_t>(std::clamp<int64_t>(s.startAt - out, 0, static_cast<int64_t>(frames)));
        if (offset < frames) {
            size_t got = s.MixInto(mix + offset * ch, frames - offset, out + static_cast<int64_t>(offset), first);
            if (first && got > 0) {
                std::fill(mix, mix + offset * ch, 0.0f);
                std::fill(mix + (offset + got) * ch, mix + frames * ch, 0.0f);
                first = false;
            }
            covered = std::max(covered, offset + got);
        }
        if (s.drained && s.follower) {
            std::shared_ptr<AudioStream::Impl> next = std::move(s.follower);
            std::lock_guard<std::mutex> lock(next->mutex);
            if (!next->gone && next->state != AudioChannelState::Playing) {
                next->state = AudioChannelState::Playing;
                next->joined = true;
                next->startAt = s.endAt;
                m_joins.push_back(std::move(next));
            }
        }
    };
    for (auto& s : m_work) {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->state != AudioChannelState::Playing || s->mixedBlock == out) continue;
        mixOne(*s);
    }
    // Followers started above that the loop had already passed (or that were not in
    // it); each may start its own follower in turn.
    for (size_t i = 0; i < m_joins.size(); ++i) {
        std::shared_ptr<AudioStream::Impl> s = m_joins[i];
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->state != AudioChannelState::Playing || s->mixedBlock == out) continue;
        mixOne(*s);
    }
    m_joins.clear();
    if (first) std::fill(mix, mix + frames * ch, 0.0f);
    if (!m_stepped && m_sink->TrimsTail()) frames = covered;
    if (frames == 0) return;
    m_sink->Write(m_mix.data(), frames);
    m_written += static_cast<int64_t>(frames);
}

void AudioMixer::FireEnds() {
    const int64_t heard = m_sink->Heard();
    std::vector<std::shared_ptr<AudioStream::Impl>> ended;
    for (auto& s : m_work) {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->state == AudioChannelState::Playing && s->drained && s->endAt >= 0 && heard >= s->endAt) {
            s->state = AudioChannelState::Stopped;
            s->playedOut = true;
            ended.push_back(s);
        }
    }
    for (auto& s : ended) {
        std::lock_guard<std::recursive_mutex> lock(s->callbackMutex);
        if (!s->freed && s->onEnd) s->onEnd(s->generation);
    }
}
