#pragma once
// Where the library wrappers report what their callers cannot see (a library that did not
// load, a device that fell back, a library's own warnings). Silent until the program's log
// plugs its sink in; lines carry the log's level prefix ("@0" error ... "@4" detail).
// Callable from any thread.
#include <string>

class PlatformLog {
public:
    using Sink = void (*)(const std::string& line);

    // nullptr silences the wrappers again.
    static void SetSink(Sink sink);
    static void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes outside text as it stands (never read as a format).
    static void WriteText(const std::string& text);
};
