/*
 * Maps each handed-over record to play, enqueue or nothing, and keeps the enqueue state between
 * records until an end record clears it.
 */
#include "app/ArgumentHandOver.h"

#include <strings.h>

ArgumentHandOver::Action ArgumentHandOver::OnRecord(const std::string& text, bool hasData) {
    if (!hasData) {
        m_enqueue = false;
        return None;
    }
    if (m_anyCaseQ ? strcasecmp(text.c_str(), "-q") == 0 : text == "-q") m_enqueue = true;
    if (text.empty() || text[0] == '-' || text[0] == '\\') return None;
    const Action action = m_enqueue ? Enqueue : Play;
    m_enqueue = true;
    return action;
}
