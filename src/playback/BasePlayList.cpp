/*
 * Keeps the current position right as items are inserted, removed, swapped or cleared, closing or
 * reopening the engine when the current item goes.
 */
#include "playback/BasePlayList.h"

#include <algorithm>

#include "playback/MediaPlayerEngine.h"

// -1 means no current item; 7 in a 5-item list becomes 4.
void BasePlayList::SetPos(int index) { m_pos = std::clamp(index, -1, GetCount() - 1); }

void BasePlayList::AfterClear() {
    if (m_engine) m_engine->Close();
    SetPos(-1);
}

void BasePlayList::AfterInsert(int index) {
    // An insert at or before the current item moves it down one.
    if (m_pos >= index) ++m_pos;
}

void BasePlayList::AfterRemove(int index) {
    if (index < m_pos) {
        --m_pos;
    } else if (index == m_pos) {
        // The playing item went: the one before it becomes current, ready but not started.
        if (m_engine) m_engine->Close();
        --m_pos;
        if (GetCount() > 0) {
            if (m_pos < 0) m_pos = 0;
            if (m_engine) m_engine->Open(GetLocation(m_pos));
        }
    }
}

void BasePlayList::AfterSwap(int a, int b) {
    if (m_pos == a) m_pos = b;
    else if (m_pos == b) m_pos = a;
}
