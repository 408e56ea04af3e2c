#include "core/MultiViewer.h"

bool MultiViewer::AddViewer(AViewer* viewer) {
    std::unique_ptr<AViewer> owned(viewer);
    if (!owned || m_viewers.size() >= MaxViewers) return false;
    m_viewers.push_back(std::move(owned));
    return true;
}

bool MultiViewer::Write(const std::string& line) {
    // A viewer that failed is dropped at once; the others keep getting lines.
    for (auto it = m_viewers.begin(); it != m_viewers.end();) {
        if ((*it)->Write(line)) ++it;
        else it = m_viewers.erase(it);
    }
    return !m_viewers.empty();
}
