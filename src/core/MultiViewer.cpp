#include "core/MultiViewer.h"
bool MultiViewer::AddViewer(AViewer* v) { delete v; return false; }
bool MultiViewer::Write(const std::string&) { return false; }
