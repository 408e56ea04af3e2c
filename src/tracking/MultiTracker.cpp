/*
 * Routes each play event through one helper per tracker slot. The slot's enabled check is read
 * every time, and the tracker is built on its first enabled use. The destructor frees the six
 * trackers in a fixed order rather than in declaration order.
 */
#include "tracking/MultiTracker.h"

MultiTracker::~MultiTracker() {
    m_lastFM.reset();
    m_history.reset();
    m_messenger.reset();
    m_online.reset();
    m_listenBrainz.reset();
    m_lastFMApi.reset();
}

void MultiTracker::Forward(const Slot& slot, std::unique_ptr<ITracker>& tracker, int action,
                           const TrackerTrackInfo& info, uint32_t time) {
    // A slot with no enabled function counts as off. A tracker already made keeps existing while
    // switched off but gets no events.
    if (!slot.enabled || !slot.enabled()) return;
    // The pointer stays empty when the factory returns null, so the factory is called again at the
    // next enabled event.
    if (!tracker && slot.make) tracker = slot.make();
    if (tracker) tracker->SubmitTrack(action, info, time);
}

void MultiTracker::SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) {
    Forward(m_config.lastFM, m_lastFM, action, info, time);
    Forward(m_config.messenger, m_messenger, action, info, time);
    Forward(m_config.history, m_history, action, info, time);
    Forward(m_config.online, m_online, action, info, time);
    Forward(m_config.listenBrainz, m_listenBrainz, action, info, time);
    Forward(m_config.lastFMApi, m_lastFMApi, action, info, time);
}
