/*
 * Plays through two BassEngines in turn, so that one track can fade out while the next plays. Open
 * switches to the other sub-engine when cross-fading is on, and Close either fades the current one
 * out or closes it at once. Most calls go straight to the current sub-engine, while volume and
 * mute go to both. Tick drives both sub-engines and, every kTimerSeconds of output clock, runs
 * OnTimer, which announces the end early and closes a faded-out engine. Events from the current
 * sub-engine reach the outer target through OnEvent, while those of the other one only close it.
 */
#include "playback/FadeBassEngine.h"

#include "core/Qlog.h"
#include "platform/audio/AudioLibrary.h"

FadeBassEngine::FadeBassEngine() {
    m_engines[0] = std::make_unique<BassEngine>();
    m_engines[1] = std::make_unique<BassEngine>();
}

// The outer target is cleared first, and each sub-engine loses its target before its Close, so an
// event sent while closing finds no receiver in an object being destroyed.
FadeBassEngine::~FadeBassEngine() {
    m_outer = nullptr;
    for (auto& e : m_engines) {
        e->SetEventTarget(nullptr);
        e->Close();
    }
}

// The first attach starts the timer clock. An engine already attached keeps its settings; any
// other takes this engine's volume and mute before it opens anything.
void FadeBassEngine::Attach(BassEngine& engine) {
    if (engine.GetEventTarget() == this) return;
    if (!m_timerStarted) {
        m_timerStarted = true;
        m_lastTimer = AudioLibrary::Now();
    }
    engine.SetEventTarget(this);
    engine.SetVolume(m_volume);
    engine.SetMute(m_mute);
}

int FadeBassEngine::Open(const std::string& location) {
    // With cross-fade on, index 0 becomes 1 and 1 becomes 0, which leaves the previous track,
    // possibly still fading, on the other engine. With it off, the same engine is reused.
    if (m_enabled) m_index = 1 - m_index;
    TRACE("@2 FadeBassEngine::Open. Will Use Engine: %d File: %s\r\n", m_index, location.c_str());
    m_earlyEndSent = false;
    Attach(Current());
    return Current().Open(location);
}

bool FadeBassEngine::PrepareNext(const std::string& location) {
    // A join is only made while no cross-fade is made and the current sub-engine was started here
    // (SS_Playing).
    if (!IsGapless() || m_state[m_index] != SS_Playing) return false;
    return Current().PrepareNext(location);
}

void FadeBassEngine::CancelNext() {
    for (auto& e : m_engines) e->CancelNext();
}

bool FadeBassEngine::TakePrepared(const std::string& location) {
    if (!Current().TakePrepared(location)) return false;
    TRACE("@2 FadeBassEngine::TakePrepared. Engine: %d File: %s\r\n", m_index, location.c_str());
    // The taken medium is a new track, so its end may be announced early once more.
    m_earlyEndSent = false;
    return true;
}

void FadeBassEngine::Close() {
    if (m_enabled) {
        // FadeOut takes seconds, so m_endMs 3000 gives 3.0. The engine stays SS_FadingOut until
        // OnTimer sees its volume at 0, or until its own event closes it.
        Current().FadeOut(m_endMs / 1000.0);
        m_state[m_index] = SS_FadingOut;
    } else {
        Current().Close();
        m_state[m_index] = SS_Closed;
    }
}

void FadeBassEngine::Start() {
    Current().Start();
    m_state[m_index] = SS_Playing;
}

void FadeBassEngine::Stop() {
    Current().Stop();
    m_state[m_index] = SS_Closed;
}

void FadeBassEngine::Pause() { Current().Pause(); }
MediaPlayState FadeBassEngine::GetPlayState() { return Current().GetPlayState(); }
int FadeBassEngine::GetMediaInfo(MediaEngineInfo kind) { return Current().GetMediaInfo(kind); }
std::string FadeBassEngine::GetLocation() { return Current().GetLocation(); }
double FadeBassEngine::GetMediaLength() { return Current().GetMediaLength(); }
double FadeBassEngine::GetMediaPos() { return Current().GetMediaPos(); }

void FadeBassEngine::SetMediaPos(double seconds) {
    Current().SetMediaPos(seconds);
    // Back before the end zone: the end may be announced again when it comes.
    if (Current().GetMediaLength() - seconds >= m_endMs / 1000.0) m_earlyEndSent = false;
}

int FadeBassEngine::GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) {
    return Current().GetSoundData(kind, buffer, size);
}

void FadeBassEngine::SetVolume(int volume) {
    // Clamped to 0..100, so -5 gives 0 and 150 gives 100. Both engines get the value.
    m_volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    for (auto& e : m_engines) e->SetVolume(m_volume);
}

void FadeBassEngine::SetMute(bool mute) {
    m_mute = mute;
    for (auto& e : m_engines) e->SetMute(mute);
}

bool FadeBassEngine::CanPlay(const std::string& location) { return Current().CanPlay(location); }

void FadeBassEngine::SetConfig(int id, int value) {
    switch (id) {
    case MECO_Crossfade:
        m_enabled = value != 0;
        break;
    case MECO_FadeStart:
        // Values outside 0..59999 ms are ignored, but the bookkeeping below still runs.
        if (value >= 0 && value < 60000) m_startMs = value;
        break;
    case MECO_FadeEnd:
        if (value >= 0 && value < 60000) m_endMs = value;
        break;
    default:
        // Other ids go to both sub-engines and skip the fade bookkeeping below.
        for (auto& e : m_engines) e->SetConfig(id, value);
        return;
    }
    // After any fade setting without cross-fade (off, or an end of 0), the other engine is closed
    // at once, which cuts a fade in progress. With cross-fade on, prepared joins are dropped on
    // both engines.
    if (!m_enabled || m_endMs <= 0) CloseOther();
    else CancelNext();  // cross-fading from now on: no join
}

int FadeBassEngine::GetConfig(int id) {
    switch (id) {
    case MECO_Crossfade: return m_enabled ? 1 : 0;
    case MECO_FadeStart: return m_startMs;
    case MECO_FadeEnd: return m_endMs;
    default: return Current().GetConfig(id);
    }
}

bool FadeBassEngine::IsConfigSupported(int id) {
    // Every id from MECO_Crossfade to MECO_FadeEnd is handled here rather than by the sub-engine.
    if (id >= MECO_Crossfade && id <= MECO_FadeEnd) return true;
    return Current().IsConfigSupported(id);
}

void FadeBassEngine::CloseOther() {
    int other = 1 - m_index;
    m_engines[other]->Close();
    m_state[other] = SS_Closed;
}

void FadeBassEngine::Tick() {
    for (auto& e : m_engines) e->Tick();
    if (!m_timerStarted) return;
    double now = AudioLibrary::Now();
    // Without this reset, a clock that went back would hold off the timer until it passed its old
    // value again.
    if (now < m_lastTimer) m_lastTimer = now;  // the output clock was restarted
    if (now - m_lastTimer < kTimerSeconds) return;
    m_lastTimer = now;
    OnTimer();
}

void FadeBassEngine::OnTimer() {
    if (!m_enabled || m_endMs <= 0) return;
    const double end = m_endMs / 1000.0;
    BassEngine& current = Current();
    // Announce the end early once per track, only while it really plays (a paused
    // track near its end stays where it is), and only when the track is longer than
    // the fade: an unknown or very short length is never cut.
    if (m_state[m_index] == SS_Playing && !m_earlyEndSent && current.GetPlayState() == PS_Playing) {
        double length = current.GetMediaLength();
        // With length 180 s and an end of 3 s, the end is announced once the position passes 177
        // s. A track of 3 s or less never gets announced early and ends on its own.
        if (length > end && length - current.GetMediaPos() < end) {
            m_earlyEndSent = true;
            ForwardFromCurrent(MPE_ReachedEnd, 0);
            // The player may have opened the next track by now: the index may differ.
        }
    }
    // This is worked out after the announcement, because the outer target may have called Open,
    // and Open switches m_index.
    int other = 1 - m_index;
    // The fade is over once the other engine's volume has reached 0.
    if (m_state[other] == SS_FadingOut && m_engines[other]->GetVolume() == 0) {
        TRACE("@0FadeBassEngine::WM_TIMER. Closing Eng: %d\r\n", other);
        m_engines[other]->Close();
        m_state[other] = SS_Closed;
    }
}

void FadeBassEngine::ForwardFromCurrent(MediaPlayerEngineEvent event, int value) {
    if (m_outer) m_outer->OnEvent(event, value, this);
}

int FadeBassEngine::OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) {
    if (sender == m_engines[m_index].get()) {
        // The early announcement stands in for the real end, so the natural end is swallowed.
        if (event == MPE_ReachedEnd && m_earlyEndSent) return 0;  // already announced
        ForwardFromCurrent(event, value);
        return 0;
    }
    for (int i = 0; i < 2; ++i) {
        if (sender == m_engines[i].get()) {
            // The other engine: its fade ended, or it reached its end while fading. Nobody
            // outside hears of it.
            if (m_state[i] != SS_Closed || m_engines[i]->GetPlayState() != PS_Closed) {
                m_state[i] = SS_Closed;
                m_engines[i]->Close();
            }
        }
    }
    return 0;
}
