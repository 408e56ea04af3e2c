#include "core/FileViewer.h"
FileViewer::FileViewer(const std::string&) {}
FileViewer::~FileViewer() {}
bool FileViewer::Write(const std::string&) { return false; }
