#include "core/PrunnedFileViewer.h"
PrunnedFileViewer::PrunnedFileViewer(const std::string&, int n) : m_maxLines(n) {}
PrunnedFileViewer::~PrunnedFileViewer() {}
bool PrunnedFileViewer::Write(const std::string&) { return false; }
