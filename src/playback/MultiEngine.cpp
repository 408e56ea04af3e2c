/*
 * Combines several engines into one. Open picks an engine for each medium and makes it active, and
 * per-medium calls go to it, or to the NullEngine member when none is active. Volume, mute,
 * config, video window and size go to every engine, so whichever opens next already has them.
 * Engines opened here report to this object, which forwards only the active engine's events,
 * naming itself as sender. Gapless preparation is delegated to the active engine when it supports
 * it.
 */
#include "playback/MultiEngine.h"

#include <algorithm>

#include "core/Qlog.h"

MultiEngine::MultiEngine() = default;

MultiEngine::~MultiEngine() {
    // Engines may still hold a pointer to this as their target; close before they go, and
    // tell nobody: the owner is going away too.
    m_outer = nullptr;
    if (m_active) m_active->Close();
    m_active = nullptr;
    // Detaching the targets keeps a notice sent by an engine while it is destroyed from reaching
    // this half-destroyed object.
    for (auto& e : m_engines) e->SetEventTarget(nullptr);
    m_engines.clear();
}

void MultiEngine::AddEngine(std::unique_ptr<MediaPlayerEngine> engine) {
    if (engine) m_engines.push_back(std::move(engine));
}

MediaPlayerEngine* MultiEngine::GetEngine(size_t index) const {
    return index < m_engines.size() ? m_engines[index].get() : nullptr;
}

MediaPlayerEngine* MultiEngine::GetActiveEngine() const { return m_active; }

void MultiEngine::Tick() {
    for (auto& e : m_engines)
        if (auto* t = dynamic_cast<EngineTickable*>(e.get())) t->Tick();
}

bool MultiEngine::TryOpen(MediaPlayerEngine& engine, const std::string& location) {
    // The target is set before Open so that notices sent while opening reach OnEvent.
    engine.SetEventTarget(this);
    engine.SetVideoWindow(m_window);
    return engine.Open(location) == 1;
}

int MultiEngine::Open(const std::string& location) {
    TRACE("@2MultiEngine::Open URL: %s\r\n", location.c_str());
    // This is checked before Close, because closing would drop the medium the active engine has
    // prepared; that engine now plays it without a gap.
    if (TakePrepared(location)) {
        TRACE("@2MultiEngine::Open [END] Selected Engine: %s (prepared)\r\n", GetEngineName().c_str());
        return 1;
    }
    Close();
    MediaPlayerEngine* opened = nullptr;
    for (auto& e : m_engines) {
        if (e->CanPlay(location) && e->IsEnabled() && TryOpen(*e, location)) {
            opened = e.get();
            break;
        }
    }
    // When no engine that claims the location opens it, every enabled engine is tried in the same
    // order regardless of CanPlay. Engines that already failed are asked again.
    if (!opened) {
        for (auto& e : m_engines) {
            if (e->IsEnabled() && TryOpen(*e, location)) {
                opened = e.get();
                break;
            }
        }
    }
    m_active = opened;
    // m_volume holds the last volume that was set, or the one saved from the engine closed before,
    // so the new engine starts at that level.
    if (m_active) m_active->SetVolume(m_volume);
    TRACE("@2MultiEngine::Open [END] Selected Engine: %s\r\n", GetEngineName().c_str());
    return m_active ? 1 : 0;
}

void MultiEngine::Close() {
    TRACE("@2MultiEngine::Close Eng: %s\r\n", GetEngineName().c_str());
    if (!m_active) return;
    // The volume is saved before closing so that the next opened engine can take it over.
    m_volume = m_active->GetVolume();
    m_active->Close();  // still active here, so its close notice reaches the player
    m_active = nullptr;
}

void MultiEngine::Start() {
    TRACE("@2MultiEngine::Start Eng: %s\r\n", GetEngineName().c_str());
    Active().Start();
}

void MultiEngine::Pause() { Active().Pause(); }

void MultiEngine::Stop() {
    TRACE("MultiEngine::Stop Eng: %s\r\n", GetEngineName().c_str());
    Active().Stop();
}

MediaPlayState MultiEngine::GetPlayState() { return Active().GetPlayState(); }
int MultiEngine::GetMediaInfo(MediaEngineInfo kind) { return Active().GetMediaInfo(kind); }
std::string MultiEngine::GetLocation() { return Active().GetLocation(); }
double MultiEngine::GetMediaLength() { return Active().GetMediaLength(); }
double MultiEngine::GetMediaPos() { return Active().GetMediaPos(); }
void MultiEngine::SetMediaPos(double seconds) { Active().SetMediaPos(seconds); }
int MultiEngine::GetReserved() { return Active().GetReserved(); }
bool MultiEngine::HasVideo() { return Active().HasVideo(); }

int MultiEngine::GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) {
    return Active().GetSoundData(kind, buffer, size);
}

void MultiEngine::SetVolume(int volume) {
    // The value is clamped once here, so 150 becomes 100, and every engine gets the same value.
    m_volume = std::clamp(volume, 0, 100);
    for (auto& e : m_engines) e->SetVolume(m_volume);
}

void MultiEngine::SetMute(bool mute) {
    m_mute = mute;
    for (auto& e : m_engines) e->SetMute(mute);
}

void MultiEngine::SetConfig(int id, int value) {
    for (auto& e : m_engines) e->SetConfig(id, value);
}

int MultiEngine::GetConfig(int id) {
    // The first engine that supports the id answers; the result is 0 when none does.
    for (auto& e : m_engines)
        if (e->IsConfigSupported(id)) return e->GetConfig(id);
    return 0;
}

bool MultiEngine::IsConfigSupported(int id) {
    return std::any_of(m_engines.begin(), m_engines.end(),
                       [id](const auto& e) { return e->IsConfigSupported(id); });
}

bool MultiEngine::CanPlay(const std::string& location) {
    return std::any_of(m_engines.begin(), m_engines.end(),
                       [&](const auto& e) { return e->CanPlay(location); });
}

std::string MultiEngine::GetEngineName() { return "MultiEngine [" + Active().GetEngineName() + "]"; }

void MultiEngine::SetVideoWindow(VideoWindow window) {
    m_window = window;
    for (auto& e : m_engines) e->SetVideoWindow(window);
}

void MultiEngine::OnSize(int x, int y, int width, int height) {
    for (auto& e : m_engines) e->OnSize(x, y, width, height);
}

bool MultiEngine::IsGapless() {
    GaplessEngine* g = ActiveGapless();
    return g && g->IsGapless();
}

bool MultiEngine::PrepareNext(const std::string& location) {
    GaplessEngine* g = ActiveGapless();
    if (!g || !g->IsGapless()) return false;
    // Only where Open would have put it: the first engine that says it plays it.
    for (auto& e : m_engines) {
        if (e->CanPlay(location) && e->IsEnabled()) {
            if (e.get() != m_active) return false;
            return g->PrepareNext(location);
        }
    }
    return false;
}

void MultiEngine::CancelNext() {
    if (GaplessEngine* g = ActiveGapless()) g->CancelNext();
}

std::string MultiEngine::GetPreparedLocation() {
    GaplessEngine* g = ActiveGapless();
    return g ? g->GetPreparedLocation() : std::string();
}

bool MultiEngine::TakePrepared(const std::string& location) {
    GaplessEngine* g = ActiveGapless();
    return g && g->TakePrepared(location);
}

int MultiEngine::OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) {
    // Events from any engine that is not active are dropped, and 0 is returned.
    if (sender == nullptr || sender != m_active) return 0;
    // An engine that opens in the background reports a file it can't play by closing
    // (after its error): it holds no medium any more, so it is active no longer.
    if (event == MPE_PlayStateChanged && m_active->GetPlayState() == PS_Closed) {
        m_volume = m_active->GetVolume();
        m_active = nullptr;
    }
    // The close notice is still forwarded after m_active is cleared, so the outer target learns
    // that the medium is closed.
    return m_outer ? m_outer->OnEvent(event, value, this) : 0;
}
