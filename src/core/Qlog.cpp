// Provisional logger: formats and hands lines to the viewer. Completed with the full
// prefix rules, viewers and "log.me" configuration by the core work.
#include "core/Qlog.h"

#include <cstdio>
#include <cstring>
#include <vector>

struct Qlog::Impl {
    mutable std::mutex mutex;
    std::unique_ptr<AViewer> viewer;
    int params[7] = {10, 3, 1, 0, 1, 0, 0};
};

Qlog::Qlog() : d(std::make_unique<Impl>()) {}
Qlog::~Qlog() = default;

Qlog* Qlog::Instance() {
    static Qlog instance;
    return &instance;
}

void Qlog::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void Qlog::LogV(const char* format, va_list args) {
    if (!HasViewer()) return;
    char buf[1500];
    vsnprintf(buf, sizeof buf, format, args);
    LogText(buf);
}

void Qlog::LogText(const std::string& text) {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->viewer) return;
    if (!d->viewer->Write(text)) d->viewer.reset();
}

void Qlog::AddViewer(AViewer* viewer) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->viewer.reset(viewer);
}

void Qlog::SetParam(int index, int value) {
    if (index >= 0 && index <= 6) d->params[index] = value;
}
int Qlog::GetParam(int index) const { return index >= 0 && index <= 6 ? d->params[index] : 0; }
bool Qlog::LoadConfig(const std::string&) { return false; }
AViewer* Qlog::CreateViewer(int, const std::string&) { return nullptr; }
bool Qlog::HasViewer() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->viewer != nullptr;
}
void Qlog::Reset() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->viewer.reset();
}

QlogScope::QlogScope(const char* name) {
    snprintf(m_name, sizeof m_name, "%s", name);
    Qlog::Instance()->Log(">>>IN: %s\r\n", m_name);
}
QlogScope::~QlogScope() { Qlog::Instance()->Log("<<<OUT: %s\r\n", m_name); }
void Qlog::EndLogging() { Reset(); }
const char* Qlog::LevelTag(int) { return "???"; }
