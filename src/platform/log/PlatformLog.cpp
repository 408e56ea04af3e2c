/*
 * One process-wide sink pointer, swapped atomically and read on every call. Until SetSink stores
 * one, Write and WriteText drop their text.
 */
#include "platform/log/PlatformLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<PlatformLog::Sink> g_sink {nullptr};
}

void PlatformLog::SetSink(Sink sink) { g_sink.store(sink, std::memory_order_release); }

void PlatformLog::Write(const char* format, ...) {
    const Sink sink = g_sink.load(std::memory_order_acquire);
    if (!sink || !format) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures; it works on a copy because a va_list cannot be read twice.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // One more byte for the terminating null vsnprintf writes, trimmed afterwards: a
        // 6-character line needs 7.
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    va_end(args);
    // When formatting yields nothing or fails, an empty line is still passed to the sink.
    sink(line);
}

void PlatformLog::WriteText(const std::string& text) {
    const Sink sink = g_sink.load(std::memory_order_acquire);
    if (sink) sink(text);
}
