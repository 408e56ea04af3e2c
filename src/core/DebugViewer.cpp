#include "core/DebugViewer.h"
bool DebugViewer::Write(const std::string&) { return true; }
