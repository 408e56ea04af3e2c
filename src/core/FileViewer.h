#pragma once
// Log viewer appending every line to a file created (truncated) when the viewer is made.
#include "core/Qlog.h"

#include <cstdio>

class FileViewer : public AViewer {
public:
    explicit FileViewer(const std::string& path);
    ~FileViewer() override;
    // False when the file could not be created or the write failed.
    bool Write(const std::string& line) override;
    const char* GetType() const override { return "FIL"; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    FILE* m_file = nullptr;
};
