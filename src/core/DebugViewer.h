#pragma once
// Log viewer for a developer watching the process: writes each line to stderr.
#include "core/Qlog.h"

class DebugViewer : public AViewer {
public:
    bool Write(const std::string& line) override;
    const char* GetType() const override { return "DEB"; }
};
