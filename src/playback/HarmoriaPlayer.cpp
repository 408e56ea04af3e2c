#include "playback/HarmoriaPlayer.h"

#include "core/AppMessages.h"
#include "core/Transmitter.h"
#include "playback/GaplessEngine.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaVisualization.h"

#include <cctype>

HarmoriaPlayer::HarmoriaPlayer(Transmitter* bus) : m_bus(bus) {}

HarmoriaPlayer::~HarmoriaPlayer() {
    m_vis.reset();
    m_list.reset();
    if (m_engine) m_engine->SetEventTarget(nullptr);
    m_engine.reset();
}

void HarmoriaPlayer::SetEngine(std::unique_ptr<MediaPlayerEngine> engine) {
    // The list and the visualization must not keep the old engine a moment longer.
    if (m_list) m_list->SetEngine(engine.get());
    if (m_vis) m_vis->SetEngine(engine.get());
    if (m_engine) m_engine->SetEventTarget(nullptr);
    m_engine = std::move(engine);
    if (m_engine) m_engine->SetEventTarget(this);
}

void HarmoriaPlayer::SetPlayList(std::unique_ptr<MediaPlayList> list) {
    m_list = std::move(list);
    if (m_list) m_list->SetEngine(m_engine.get());
}

void HarmoriaPlayer::SetVisualization(std::unique_ptr<MediaVisualization> vis) {
    m_vis = std::move(vis);
    if (m_vis) m_vis->SetEngine(m_engine.get());
}

namespace {

// An M3U list handed over (from a file manager or the command line) stands for its
// entries, not for a track of its own.
bool IsPlayListFile(const std::string& location) {
    if (location.find("://") != std::string::npos) return false;
    const size_t dot = location.rfind('.');
    if (dot == std::string::npos || location.find('/', dot) != std::string::npos) return false;
    std::string ext = location.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "m3u" || ext == "m3u8";
}

}  // namespace

int HarmoriaPlayer::Play(const std::string& location) {
    if (!m_list || !m_engine) return 0;
    m_list->Clear();
    if (!InsertMedia(location, 0)) return 0;
    if (!OpenTrack(0)) return 0;
    m_engine->Start();
    return 1;
}

int HarmoriaPlayer::Enqueue(const std::string& location) { return InsertMedia(location, m_list ? m_list->GetCount() : 0); }

int HarmoriaPlayer::InsertMedia(const std::string& location, int index) {
    if (location.empty() || !m_list) return 0;
    if (IsPlayListFile(location)) return m_list->LoadM3U(location, index) > 0 ? 1 : 0;
    return m_list->InsertLocation(location, index) ? 1 : 0;
}

int HarmoriaPlayer::OpenTrack(int index) {
    if (!m_list || !m_engine || index < 0 || index >= m_list->GetCount()) return 0;
    m_list->SetPos(index);
    m_autoDrawn = false;
    m_refusedNext.clear();
    if (!m_engine->Open(m_list->GetLocation(index))) return 0;
    if (m_bus) m_bus->SendMessage(AMSG_NewTrackStarted, 0, 0);
    return 1;
}

void HarmoriaPlayer::Start() {
    if (!m_engine) return;
    const MediaPlayState state = m_engine->GetPlayState();
    // Stalled: the medium is still loading (or waiting for data); the engine plays it as
    // soon as it can, so opening it again would only start the wait over.
    if (state == PS_Paused || state == PS_Stalled) {
        m_engine->Start();
        return;
    }
    if (state == PS_Playing || !m_list) return;
    const int pos = m_list->GetPos();
    if (pos == -1 && m_list->GetCount() == 0) {
        Next();  // in "Auto Continue" this draws a track from the library
        return;
    }
    if (OpenTrack(pos == -1 ? 0 : pos)) m_engine->Start();
}

void HarmoriaPlayer::Pause() {
    if (!m_engine) return;
    if (m_engine->GetPlayState() == PS_Paused) m_engine->Start();
    else m_engine->Pause();
}

void HarmoriaPlayer::Stop() {
    if (m_engine) m_engine->Stop();
}

void HarmoriaPlayer::Next() {
    if (!m_list) return;
    const int next = m_list->GetNextIndex(m_list->GetPos());
    if (next != -1 && OpenTrack(next)) m_engine->Start();
}

void HarmoriaPlayer::Previous() {
    if (!m_list) return;
    const int prev = m_list->GetPrevIndex(m_list->GetPos());
    if (prev >= 0 && OpenTrack(prev)) m_engine->Start();
}

int HarmoriaPlayer::OnEvent(MediaPlayerEngineEvent event, int, MediaPlayerEngine*) {
    switch (event) {
        case MPE_ReachedEnd: Next(); break;
        case MPE_PlayStateChanged:
            if (m_bus) m_bus->PostMessage(AMSG_PlayStateChanged, 0, 0, true);
            break;
        default: break;  // errors are logged by the engine
    }
    return 0;
}

void HarmoriaPlayer::Tick() {
    if (auto* tickable = dynamic_cast<EngineTickable*>(m_engine.get())) tickable->Tick();
    ArmNext();
}

void HarmoriaPlayer::ArmNext() {
    auto* gapless = dynamic_cast<GaplessEngine*>(m_engine.get());
    if (!gapless || !m_list) return;
    const std::string prepared = gapless->GetPreparedLocation();
    std::string want;
    const MediaPlayState state = m_engine->GetPlayState();
    const int pos = m_list->GetPos();
    if ((state == PS_Playing || state == PS_Paused) && pos >= 0 && gapless->IsGapless()) {
        const double length = m_engine->GetMediaLength();
        if (length > 0 && length - m_engine->GetMediaPos() <= kArmLeadSeconds) {
            int next = -1;
            // At the end of an "Auto Continue" list the next index is a track drawn from
            // the library and appended: that happens once per track, not on every tick.
            const bool draws = m_list->GetMode() == PLM_AutoContinue && pos == m_list->GetCount() - 1;
            if (!draws) {
                next = m_list->GetNextIndex(pos);
            } else if (!m_autoDrawn) {
                m_autoDrawn = true;
                next = m_list->GetNextIndex(pos);
            }
            if (next >= 0) want = m_list->GetLocation(next);
        }
    }
    if (want == prepared) return;
    if (want.empty()) {
        gapless->CancelNext();
        return;
    }
    if (want == m_refusedNext) {
        if (!prepared.empty()) gapless->CancelNext();
        return;
    }
    if (!gapless->PrepareNext(want)) {
        m_refusedNext = want;
        gapless->CancelNext();
    }
}
