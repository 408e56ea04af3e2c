/*
 * Writes each line to stderr and reports success even when the write fails.
 */
#include "core/DebugViewer.h"

#include <cstdio>

bool DebugViewer::Write(const std::string& line) {
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
    return true;
}
