#pragma once
// Log viewer keeping only the last N lines: every line rewrites the whole file with
// them, so after a crash the file holds the end of the session.
#include "core/Qlog.h"

#include <cstdio>
#include <deque>
#include <mutex>

class PrunnedFileViewer : public AViewer {
public:
    PrunnedFileViewer(const std::string& path, int maxLines);
    ~PrunnedFileViewer() override;
    // False when the file could not be created or rewritten (the file is then closed).
    bool Write(const std::string& line) override;
    const char* GetType() const override { return "PRF"; }

    static constexpr size_t MaxLineBytes = 2000;

private:
    std::mutex m_lock;
    FILE* m_file = nullptr;
    size_t m_maxLines;
    std::deque<std::string> m_lines;
};
