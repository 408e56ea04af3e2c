#pragma once
// Plays one medium through the audio layer. The layer reports the end of a stream on its
// own thread; that notice is only posted to the engine's private message queue and turns
// into MPE_ReachedEnd on the next Tick, on the thread that drives the engine, and only if
// it still concerns the medium that is open.
#include <array>
#include <memory>

#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "playback/GaplessEngine.h"
#include "playback/MediaPlayerEngine.h"
#include "platform/taglib/ReplayGainInfo.h"

class AudioStream;

class BassEngine : public MediaPlayerEngine, public EngineTickable, public GaplessEngine, private Receiver {
public:
    BassEngine();
    ~BassEngine() override;
    BassEngine(const BassEngine&) = delete;
    BassEngine& operator=(const BassEngine&) = delete;

    // Delivers posted end notices and runs the fade-out timer.
    void Tick() override;

    // Slides the volume to 0 over `seconds`, then stops (0 stops at once).
    void FadeOut(double seconds);
    bool IsFading() const { return m_fading; }
    bool IsSliding() const;
    void SetEqualizerMode(int mode);

    void SetConfig(int id, int value) override;
    int GetConfig(int id) override;
    bool IsConfigSupported(int id) override;
    void SetEventTarget(EventTarget* target) override { m_target = target; }
    EventTarget* GetEventTarget() override { return m_target; }
    int Open(const std::string& location) override;
    void Close() override;
    void Start() override;
    void Pause() override;
    void Stop() override;
    MediaPlayState GetPlayState() override;
    int GetMediaInfo(MediaEngineInfo kind) override;
    std::string GetLocation() override { return m_location; }
    double GetMediaLength() override;
    double GetMediaPos() override;
    void SetMediaPos(double seconds) override;
    void SetVolume(int volume) override;
    int GetVolume() override { return m_volume; }
    void SetMute(bool mute) override;
    bool GetMute() override { return m_savedVolume != -1; }
    bool CanPlay(const std::string& location) override;
    bool IsEnabled() override { return true; }
    int GetReserved() override { return 0; }
    bool HasVideo() override { return false; }
    std::string GetEngineName() override { return "Bass"; }
    void SetVideoWindow(VideoWindow window) override { m_window = window; }
    VideoWindow GetVideoWindow() override { return m_window; }
    void OnSize(int, int, int, int) override {}
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override;

    // GaplessEngine: the prepared stream follows the open one in the audio layer.
    bool IsGapless() override { return true; }
    bool PrepareNext(const std::string& location) override;
    void CancelNext() override;
    std::string GetPreparedLocation() override { return m_nextLocation; }
    bool TakePrepared(const std::string& location) override;

    // The private message carrying an end notice: param1 1, param2 the stream generation.
    static constexpr int kMsgEndSync = 1579;

private:
    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;
    bool EnsureInstance();
    void SetError(const char* context);
    void Send(MediaPlayerEngineEvent event);
    void ApplyBand(int band);
    void ApplyVolume(int volume);
    // Opens a stream for playback (a module when no stream opens) with the end notice,
    // volume and equalizer of this engine, and the loudness gain of its file's tags
    // (read into gains).
    std::unique_ptr<AudioStream> OpenStream(const std::string& location, bool* isModule, ReplayGainInfo* gains);
    // The loudness correction of the gain mode and pre-amp, on the open and the prepared stream.
    void ApplyGains();
    bool ApplyEqualizer(AudioStream& stream);

    bool m_hasInstance = false;
    // The message-only "window": the end callback posts here from the audio thread and
    // Tick delivers on ours. Declared before the stream so it outlives it.
    VectorTransmitter m_messages;
    std::unique_ptr<AudioStream> m_stream;
    bool m_isModule = false;
    uint64_t m_endSync = 0;  // generation of the stream whose end we wait for; 0 none
    // The prepared next medium, linked to follow m_stream.
    std::unique_ptr<AudioStream> m_next;
    std::string m_nextLocation;
    bool m_nextIsModule = false;
    bool m_nextEnded = false;  // its end came before it was taken over
    ReplayGainInfo m_gains;      // of the open medium's tags
    ReplayGainInfo m_nextGains;  // of the prepared one's
    int m_gainMode = 0;          // ReplayGainMode
    int m_preamp = 0;            // tenths of a dB
    std::string m_location;
    EventTarget* m_target = nullptr;
    VideoWindow m_window = 0;
    int m_volume = 70;
    int m_savedVolume = -1;  // volume saved by mute
    bool m_fading = false;
    double m_fadeTimerDue = -1.0;  // output clock (seconds) when the fade timer fires; < 0 off
    bool m_hasEffect = false;
    int m_eqMode = 0;
    std::array<int, 10> m_bands{50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
};
