#include "playback/BassEngine.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "core/Qlog.h"
#include "platform/audio/AudioEqualizer.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioStream.h"
#include "platform/taglib/TagLibTagger.h"
#include "playback/BassInstance.h"
#include "playback/ReplayGain.h"

namespace {
int BandCount(int mode) { return mode == 1 ? 3 : mode == 2 ? 10 : 0; }

AudioEqBand BandParams(int mode, int band, int value) {
    AudioEqBand p;
    if (mode == 1) {
        p.centreHz = AudioEqualizer::kThreeBandCentres[band];
        p.bandwidthOctaves = AudioEqualizer::kThreeBandWidth;
    } else {
        p.centreHz = AudioEqualizer::kTenBandCentres[band];
        p.bandwidthOctaves = AudioEqualizer::kTenBandWidth;
    }
    p.gainDb = AudioEqualizer::BandGainDb(value);
    return p;
}
}  // namespace

BassEngine::BassEngine() { m_messages.RegisterReceiver(this); }

BassEngine::~BassEngine() {
    m_target = nullptr;
    Close();
    // Whatever thread ends the engine owns its queue from now on, so the receiver is
    // really removed before the queue's own destructor delivers anything.
    m_messages.SetOwnerThread(std::this_thread::get_id());
    m_messages.UnregisterReceiver(this);
    if (m_hasInstance) BassInstance::Release();
}

bool BassEngine::EnsureInstance() {
    if (!m_hasInstance) m_hasInstance = BassInstance::Acquire();
    return m_hasInstance;
}

void BassEngine::SetError(const char* context) {
    TRACE("@0 BassEngine::SetError %s : %d\r\n", context, AudioLibrary::GetLastError());
    Send(MPE_Error);
}

void BassEngine::Send(MediaPlayerEngineEvent event) {
    if (m_target) m_target->OnEvent(event, 0, this);
}

bool BassEngine::IsSliding() const { return m_stream && m_stream->IsSliding(); }

std::unique_ptr<AudioStream> BassEngine::OpenStream(const std::string& location, bool* isModule,
                                                    ReplayGainInfo* gains) {
    auto stream = AudioStream::OpenFile(location);
    *isModule = false;
    if (!stream) {
        stream = AudioStream::OpenModule(location, AudioStream::Prescan);
        *isModule = stream != nullptr;
    }
    if (!stream) return nullptr;
    // The notice only travels; whether it still concerns the open medium is decided
    // when it is delivered, by its generation.
    VectorTransmitter* messages = &m_messages;
    stream->SetEndCallback([messages](uint64_t generation) {
        messages->PostMessage(kMsgEndSync, 1, static_cast<std::intptr_t>(generation), false);
    });
    stream->SetVolume(m_volume / 100.0f);
    // The gains are read even while the mode is off, so turning it on applies at once.
    *gains = ReplayGainInfo();
    if (!*isModule) TagLibTagger().ReadReplayGain(location, *gains);
    stream->SetGain(ReplayGain::Factor(*gains, m_gainMode, m_preamp / 10.0));
    return stream;
}

void BassEngine::ApplyGains() {
    if (m_stream) m_stream->SetGain(ReplayGain::Factor(m_gains, m_gainMode, m_preamp / 10.0));
    if (m_next) m_next->SetGain(ReplayGain::Factor(m_nextGains, m_gainMode, m_preamp / 10.0));
}

int BassEngine::Open(const std::string& location) {
    EnsureInstance();
    Close();
    m_stream = OpenStream(location, &m_isModule, &m_gains);
    if (!m_stream) {
        SetError("BassEngine::Open. BASS_StreamCreateFile");
        return 0;
    }
    m_endSync = m_stream->Generation();
    m_location = location;
    m_hasEffect = false;
    int mode = m_eqMode;
    m_eqMode = -1;  // force it on the new stream
    SetEqualizerMode(mode);
    TRACE("@3 BassEngine::PlayStateChanged Sending MPE_PlayStateChanged\n");
    Send(MPE_PlayStateChanged);
    return 1;
}

void BassEngine::Close() {
    CancelNext();
    if (!m_stream) return;
    m_fading = false;
    m_fadeTimerDue = -1.0;
    m_endSync = 0;  // a notice of this stream still on its way is now stale
    m_stream.reset();  // no end callback of it runs after this returns
    m_hasEffect = false;
    m_isModule = false;
    m_location.clear();
    Send(MPE_PlayStateChanged);
}

bool BassEngine::PrepareNext(const std::string& location) {
    if (!m_stream || m_fading || location.empty()) return false;
    if (m_next && m_nextLocation == location) return true;
    CancelNext();
    bool isModule = false;
    ReplayGainInfo gains;
    std::unique_ptr<AudioStream> next = OpenStream(location, &isModule, &gains);
    if (!next) {
        TRACE("@1 BassEngine::PrepareNext. Cannot open %s: %d\r\n", location.c_str(), AudioLibrary::GetLastError());
        return false;
    }
    ApplyEqualizer(*next);
    if (!m_stream->SetFollower(next.get())) return false;
    TRACE("@3 BassEngine::PrepareNext %s\r\n", location.c_str());
    m_next = std::move(next);
    m_nextLocation = location;
    m_nextIsModule = isModule;
    m_nextGains = gains;
    m_nextEnded = false;
    return true;
}

void BassEngine::CancelNext() {
    if (!m_next) return;
    if (m_stream) m_stream->SetFollower(nullptr);
    m_next.reset();  // stops it too, when the join has already started it
    m_nextLocation.clear();
    m_nextEnded = false;
}

bool BassEngine::TakePrepared(const std::string& location) {
    if (!m_next || m_nextLocation != location) return false;
    TRACE("@2 BassEngine::TakePrepared %s joined: %d\r\n", location.c_str(), m_next->HasJoined() ? 1 : 0);
    if (m_stream) m_stream->SetFollower(nullptr);
    m_stream = std::move(m_next);  // the old stream has played out (or a skip cuts it)
    m_isModule = m_nextIsModule;
    m_gains = m_nextGains;
    m_location = location;
    m_nextLocation.clear();
    m_endSync = m_stream->Generation();
    m_fading = false;
    m_fadeTimerDue = -1.0;
    m_hasEffect = m_eqMode > 0 && m_stream->HasEqualizer();
    if (m_nextEnded) {
        // A medium shorter than the time between two ticks ended before it was taken
        // over: its end is delivered again, now that it concerns the open medium.
        m_nextEnded = false;
        m_messages.PostMessage(kMsgEndSync, 1, static_cast<std::intptr_t>(m_endSync), false);
    }
    Send(MPE_PlayStateChanged);
    return true;
}

void BassEngine::Start() {
    if (!m_stream || m_stream->IsSliding()) return;
    // Paused between the join and the end of the old stream: both go on.
    if (m_next && m_next->HasJoined() && m_next->GetState() == AudioChannelState::Paused) m_next->Play(false);
    if (m_stream->Play(false))
        Send(MPE_PlayStateChanged);
    else
        SetError("BassEngine::Start. BASS_ChannelPlay");
}

void BassEngine::Pause() {
    if (!m_stream || m_stream->IsSliding() || m_stream->GetState() != AudioChannelState::Playing) return;
    if (m_next && m_next->HasJoined()) m_next->Pause();
    if (!m_stream->Pause()) SetError("BassEngine::Pause. BASS_ChannelPause");
    Send(MPE_PlayStateChanged);
}

void BassEngine::Stop() {
    m_fading = false;
    CancelNext();
    if (!m_stream) return;
    if (!m_stream->Stop()) SetError("BassEngine::Stop. BASS_ChannelStop");
    m_stream->SetPosition(0.0);
    Send(MPE_PlayStateChanged);
}

MediaPlayState BassEngine::GetPlayState() {
    if (!m_stream) return PS_Closed;
    AudioChannelState state = m_stream->GetState();
    // Between a join and its take-over the prepared medium is the one heard.
    if (state == AudioChannelState::Stopped && m_next && m_next->HasJoined()) state = m_next->GetState();
    switch (state) {
    case AudioChannelState::Playing: return PS_Playing;
    case AudioChannelState::Stalled: return PS_Stalled;
    case AudioChannelState::Paused: return PS_Paused;
    case AudioChannelState::Stopped: break;
    }
    return PS_Stopped;
}

int BassEngine::GetMediaInfo(MediaEngineInfo kind) {
    if (!m_stream) return 0;
    AudioChannelInfo info = m_stream->GetInfo();
    switch (kind) {
    case MEI_Channels: return info.channels;
    case MEI_SampleRate: return info.sampleRate;
    case MEI_OriginalBits: return info.originalBits;
    }
    return 0;
}

double BassEngine::GetMediaLength() { return m_stream ? std::max(0.0, m_stream->GetLength()) : 0.0; }

double BassEngine::GetMediaPos() {
    if (!m_stream || m_stream->IsSliding()) return 0.0;
    return std::max(0.0, m_stream->GetPosition());
}

void BassEngine::SetMediaPos(double seconds) {
    if (!m_stream || m_stream->IsSliding()) return;
    // Back into a stream that has already handed over: the started follower goes (the
    // player arms it again).
    if (m_next && m_next->HasJoined()) CancelNext();
    if (!m_stream->SetPosition(std::max(0.0, seconds)))
        TRACE("@1 BassEngine::SetMediaPos. %d\r\n", AudioLibrary::GetLastError());
}

void BassEngine::SetVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    if (m_savedVolume != -1) {
        // Muted: the new volume is the one restored by unmuting. The player hands the
        // stored volume to every medium it opens, and that must not unmute it.
        m_savedVolume = volume;
        return;
    }
    ApplyVolume(volume);
}

void BassEngine::ApplyVolume(int volume) {
    m_volume = volume;
    if (m_stream && !m_stream->IsSliding()) {
        if (!m_stream->SetVolume(m_volume / 100.0f)) SetError("BassEngine::SetVolume");
    }
    if (m_next) m_next->SetVolume(m_volume / 100.0f);
}

void BassEngine::SetMute(bool mute) {
    if (mute) {
        if (m_savedVolume != -1) return;
        m_savedVolume = GetVolume();
        ApplyVolume(0);
    } else {
        if (m_savedVolume == -1) return;
        int saved = m_savedVolume;
        m_savedVolume = -1;
        ApplyVolume(saved);
    }
}

bool BassEngine::CanPlay(const std::string& location) {
    EnsureInstance();
    return BassInstance::IsPlayable(location);
}

void BassEngine::FadeOut(double seconds) {
    if (seconds <= 0.0) {
        Stop();
        return;
    }
    if (!m_stream) return;
    CancelNext();
    m_fading = true;
    int ms = static_cast<int>(seconds * 1000.0);
    m_stream->SlideVolume(0.0f, ms);
    m_fadeTimerDue = AudioLibrary::Now() + ms / 1000.0;
}

void BassEngine::Tick() {
    // The thread that drives the engine is the one its notices are delivered on.
    if (!m_messages.IsOwnerThread()) m_messages.SetOwnerThread(std::this_thread::get_id());
    m_messages.ProcessPostedMessages();
    if (m_fadeTimerDue >= 0.0 && AudioLibrary::Now() >= m_fadeTimerDue) {
        m_fadeTimerDue = -1.0;
        if (m_fading) Stop();
    }
}

void BassEngine::OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) {
    if (msg != kMsgEndSync || param1 != 1) return;
    // Only the end of the medium still open counts: a stream closed (or replaced) after
    // its notice was posted must not move the player on.
    if (m_next && static_cast<uint64_t>(param2) == m_next->Generation()) m_nextEnded = true;
    if (!m_stream || m_endSync == 0 || static_cast<uint64_t>(param2) != m_endSync) return;
    Send(MPE_ReachedEnd);
}

bool BassEngine::ApplyEqualizer(AudioStream& stream) {
    stream.RemoveEqualizer();
    for (int band = 0; band < BandCount(m_eqMode); ++band) {
        if (!stream.SetEqualizerBand(band, BandParams(m_eqMode, band, m_bands[band]))) {
            stream.RemoveEqualizer();
            return false;
        }
    }
    return true;
}

void BassEngine::SetEqualizerMode(int mode) {
    if (m_stream && m_hasEffect) {
        m_stream->RemoveEqualizer();
        m_hasEffect = false;
    }
    m_eqMode = mode;
    if (m_next) ApplyEqualizer(*m_next);
    if (mode == 0 || !m_stream) return;
    if (!ApplyEqualizer(*m_stream)) {
        SetError("BassEngine::SetEqualizerMode BASS_ChannelSetFX");
        return;
    }
    m_hasEffect = true;
}

void BassEngine::ApplyBand(int band) {
    if (band < 0 || band >= BandCount(m_eqMode)) return;
    if (m_next) m_next->SetEqualizerBand(band, BandParams(m_eqMode, band, m_bands[band]));
    if (!m_stream || !m_hasEffect) return;
    m_stream->SetEqualizerBand(band, BandParams(m_eqMode, band, m_bands[band]));
}

void BassEngine::SetConfig(int id, int value) {
    if (id == MECO_ReplayGainMode) {
        if (value >= RGM_Off && value <= RGM_Album && value != m_gainMode) {
            m_gainMode = value;
            ApplyGains();
        }
    } else if (id == MECO_ReplayGainPreamp) {
        value = std::clamp(value, -ReplayGain::kPreampLimit, ReplayGain::kPreampLimit);
        if (value != m_preamp) {
            m_preamp = value;
            ApplyGains();
        }
    } else if (id == MECO_EqualizerMode) {
        // Only the three known modes; anything else (negative included) is ignored.
        if (value >= 0 && value <= 2 && value != m_eqMode) SetEqualizerMode(value);
    } else if (id >= MECO_EqualizerBandStart && id <= 15) {
        int band = id - MECO_EqualizerBandStart;
        if (band > 9) return;
        m_bands[band] = std::clamp(value, 0, 100);
        ApplyBand(band);
    }
}

int BassEngine::GetConfig(int id) {
    if (id == MECO_ReplayGainMode) return m_gainMode;
    if (id == MECO_ReplayGainPreamp) return m_preamp;
    if (id == MECO_EqualizerMode) return m_eqMode;
    if (id >= MECO_EqualizerBandStart && id <= MECO_EqualizerBandEnd) return m_bands[id - MECO_EqualizerBandStart];
    if (id == MECO_OutputLevel) {
        if (!m_stream) return 0;
        uint32_t level = m_stream->GetLevel();
        int left = static_cast<int>(((level & 0xffffu) * 100) >> 15);
        int right = static_cast<int>(((level >> 16) * 100) >> 15);
        return left + right * 65536;
    }
    return 0;
}

bool BassEngine::IsConfigSupported(int id) {
    return (id >= MECO_EqualizerMode && id <= MECO_OutputLevel) || id == MECO_ReplayGainMode ||
           id == MECO_ReplayGainPreamp;
}

int BassEngine::GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) {
    if (!m_stream || !buffer) return 0;
    switch (kind) {
    case MESD_FloatSamples: {
        size_t n = m_stream->GetSamples(static_cast<float*>(buffer), size / sizeof(float));
        return static_cast<int>(n * sizeof(float));
    }
    case MESD_Spectrum4096:
        if (size != 4096) return 0;
        return m_stream->GetFft(static_cast<float*>(buffer)) ? 2048 * static_cast<int>(sizeof(float)) : 0;
    case MESD_Raw: {
        std::vector<float> f(size / sizeof(int16_t));
        size_t n = m_stream->GetSamples(f.data(), f.size());
        auto* out = static_cast<int16_t*>(buffer);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<int16_t>(std::lround(std::clamp(f[i], -1.0f, 1.0f) * 32767.0f));
        return static_cast<int>(n * sizeof(int16_t));
    }
    }
    return 0;
}
