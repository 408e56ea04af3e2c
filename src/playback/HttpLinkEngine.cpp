/*
 * Hands web links to a callback instead of playing them. Open accepts only an http or https
 * location, stores it, marks the state playing and notifies the target, while the callback with
 * the link runs only on Start. Close clears the link and notifies only when something was open.
 */
#include "playback/HttpLinkEngine.h"

#include <algorithm>
#include <cctype>

#include "core/Qlog.h"
#include "core/Utf8Text.h"

HttpLinkEngine::HttpLinkEngine(LinkStartedFn onLinkStarted) : m_onLinkStarted(std::move(onLinkStarted)) {}

bool HttpLinkEngine::IsWebLink(const std::string& location) {
    // Only the scheme at the start counts: a local path that merely contains a link
    // must never be handed to the browser.
    return Utf8Text::StartsWithNoCase(location, "http://") || Utf8Text::StartsWithNoCase(location, "https://");
}

int HttpLinkEngine::Open(const std::string& location) {
    // Closing first means a refused location leaves the engine closed, with no link and a notice
    // for the old one.
    Close();
    if (!CanPlay(location)) return 0;
    m_url = location;
    m_state = PS_Playing;
    SendPlayStateChanged();
    return 1;
}

void HttpLinkEngine::Close() {
    bool wasOpen = m_state != PS_Closed;
    m_state = PS_Closed;
    m_url.clear();
    if (wasOpen) SendPlayStateChanged();
}

void HttpLinkEngine::Start() {
    if (m_url.empty()) return;
    m_state = PS_Playing;
    TRACE("@3 HttpLinkEngine::Start. %s\r\n", m_url.c_str());
    if (m_onLinkStarted) m_onLinkStarted(m_url);
    SendPlayStateChanged();
}

void HttpLinkEngine::SetVolume(int volume) { m_volume = std::clamp(volume, 0, 100); }

void HttpLinkEngine::SendPlayStateChanged() {
    if (m_target) m_target->OnEvent(MPE_PlayStateChanged, 0, this);
}
