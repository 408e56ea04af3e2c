#pragma once
// The layer's own thread: pulls every playing stream, mixes them and writes the sum to
// the sink; fires end callbacks once the last frame of a stream has been heard. A
// stepped output has no thread: Advance renders on its caller's thread.
// Internal to the audio layer (AudioLibrary owns the one instance).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutputConfig.h"
#include "platform/audio/AudioStream.h"

class AudioSink;

class AudioMixer {
public:
    explicit AudioMixer(const AudioOutputConfig& config);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The mixer of the initialised layer, or null.
    static std::shared_ptr<AudioMixer> Current();
    static void SetCurrent(std::shared_ptr<AudioMixer> mixer);

    bool Start();  // opens the sink and starts the thread
    void Stop();   // stops the thread and closes the sink (finishing a WAV file)

    void Add(const std::shared_ptr<AudioStream::Impl>& stream);
    void Remove(const AudioStream::Impl* stream);
    void Wake();

    int64_t Heard() const;    // frames heard so far
    int64_t Written() const { return m_written.load(); }  // frames mixed so far
    int SampleRate() const { return m_config.sampleRate; }
    int Channels() const { return m_config.channels; }
    bool Stepped() const { return m_stepped; }
    const AudioOutputConfig& Config() const { return m_config; }
    double Advance(double seconds);

private:
    void Run();
    void RenderBlock(size_t frames);
    void FireEnds();

    AudioOutputConfig m_config;
    bool m_stepped = false;
    std::unique_ptr<AudioSink> m_sink;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<int64_t> m_written{0};

    std::mutex m_mutex;  // guards m_streams, m_wakeFlag
    std::condition_variable m_cv;
    std::vector<std::shared_ptr<AudioStream::Impl>> m_streams;
    bool m_wakeFlag = false;
    std::mutex m_renderMutex;  // one stepped render at a time

    // Scratch of the thread that renders (the mixer thread, or Advance's caller).
    std::vector<std::shared_ptr<AudioStream::Impl>> m_work;
    std::vector<float> m_mix;
    std::vector<std::shared_ptr<AudioStream::Impl>> m_joins;  // followers started this block
};
