/*
 * Keeps the play list as a vector of paths; each change calls the matching After hook with the
 * affected index, and M3U files are read into or written from the same vector.
 */
#include "playback/VectorPlayList.h"

#include <utility>

#include "playback/M3UFile.h"

void VectorPlayList::Clear() {
    m_items.clear();
    AfterClear();
}

std::string VectorPlayList::GetLocation(int index) { return InRange(index) ? m_items[index] : ""; }

bool VectorPlayList::Remove(int index) {
    if (!InRange(index)) return false;
    m_items.erase(m_items.begin() + index);
    AfterRemove(index);
    return true;
}

bool VectorPlayList::Swap(int a, int b) {
    if (!InRange(a) || !InRange(b)) return false;
    std::swap(m_items[a], m_items[b]);
    AfterSwap(a, b);
    return true;
}

bool VectorPlayList::InsertLocation(const std::string& path, int index) {
    if (path.empty()) return false;
    index = InsertPoint(index, GetCount());
    m_items.insert(m_items.begin() + index, path);
    AfterInsert(index);
    return true;
}

int VectorPlayList::GetNextIndex(int index) {
    if (m_items.empty()) return -1;
    // Index -1 starts at 0; at the end, for example index 2 of 3, only loop mode wraps to 0.
    if (index + 1 < GetCount()) return std::max(index + 1, 0);
    return m_mode == PLM_Loop ? 0 : -1;
}

// Index 0 gives -1, and an index past the end gives the last item: 7 in a list of 3 gives 2.
int VectorPlayList::GetPrevIndex(int index) { return index < 0 ? -1 : std::min(index, GetCount()) - 1; }

int VectorPlayList::LoadM3U(const std::string& path, int index) {
    std::vector<M3UFile::Entry> entries;
    if (!M3UFile::Read(path, entries)) return -1;
    index = InsertPoint(index, GetCount());
    for (const M3UFile::Entry& e : entries) InsertLocation(e.path, index++);
    return static_cast<int>(entries.size());
}

int VectorPlayList::SaveM3U(const std::string& path) {
    // An empty list reports success without writing a file.
    if (m_items.empty()) return 1;
    std::vector<M3UFile::Entry> entries(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) entries[i].path = m_items[i];
    return M3UFile::Write(path, entries) ? 1 : 0;
}
