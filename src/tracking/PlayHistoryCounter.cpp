/*
 * Moves m_pass from -1 through 0 and 1 to 2 as the position falls in each window in turn. Once it
 * reaches 2, no tick returns true until a changed length sets it back to -1.
 */
#include "tracking/PlayHistoryCounter.h"

#include "core/Qlog.h"

bool PlayHistoryCounter::Tick(int index, double length, double position) {
    if (index == -1 || length == 0) return false;
    // The tick that sees a new length only records it, so the first window is checked from the
    // next tick on.
    if (length != m_length) {
        m_pass = -1;
        m_length = length;
        return false;
    }
    if (position < 0.1 * length && m_pass == -1) {
        m_pass = 0;
        TRACE("@4CMediaPlayerCtrl::OnTimer. History 1nd Pass. Total: %d\n", 0);
    } else if (position > 0.2 * length && position < 0.3 * length && m_pass == 0) {
        m_pass = 1;
        TRACE("@4CMediaPlayerCtrl::OnTimer. History 2nd Pass. Total: %d\n", 1);
    } else if (position > 0.8 * length && position < 0.9 * length && m_pass == 1) {
        TRACE("@4CMediaPlayerCtrl::OnTimer. History Scrobbled\n");
        m_pass = 2;
        return true;
    }
    return false;
}
