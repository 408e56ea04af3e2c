#pragma once
// Log viewer that passes each line to up to 10 viewers, in order of addition. A viewer
// that reports failure is deleted; the MultiViewer is dead when none is left.
#include "core/Qlog.h"

#include <memory>
#include <vector>

class MultiViewer : public AViewer {
public:
    static constexpr size_t MaxViewers = 10;

    // Takes ownership; false (and the viewer deleted) when 10 are already held or null.
    bool AddViewer(AViewer* viewer);
    bool Write(const std::string& line) override;
    const char* GetType() const override { return "MUL"; }
    size_t GetViewerCount() const { return m_viewers.size(); }

private:
    std::vector<std::unique_ptr<AViewer>> m_viewers;
};
