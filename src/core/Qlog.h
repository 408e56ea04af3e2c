#pragma once
// The program's diagnostic log. Silent until a viewer is attached; the level of a
// message travels as a prefix inside its text ("@0" error ... "@4" detail, "@@" banner,
// "@D" debug). Callable from any thread.
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

class AViewer {
public:
    virtual ~AViewer() = default;
    // false means the viewer is dead and will be dropped.
    virtual bool Write(const std::string& line) = 0;
    virtual const char* GetType() const = 0;
};

class Qlog {
public:
    enum Param { Depth = 0, DefaultLevel, ShowLevel, ShowTimeFromStartup, ShowThreadID, ShowTimeDate, ReportLastError };

    static Qlog* Instance();

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogV(const char* format, va_list args);
    // Writes the text as it stands (no formatting): for outside text.
    void LogText(const std::string& text);

    void AddViewer(AViewer* viewer);
    void SetParam(int index, int value);
    int GetParam(int index) const;
    bool LoadConfig(const std::string& path);
    static AViewer* CreateViewer(int type, const std::string& configPath);
    bool HasViewer() const;

    // Detaches and deletes every viewer (tests; end of process).
    void Reset();
    // Writes the end banner and deletes the viewer; runs by itself when the process
    // ends. The logger stays usable (silent until a viewer is added again).
    void EndLogging();

    // Level tag of a level ("ERR", "WAR", "-L1", "-L2", "-L3", "SYS", "DBG"; "???" else).
    static const char* LevelTag(int level);

    Qlog(const Qlog&) = delete;
    Qlog& operator=(const Qlog&) = delete;
    ~Qlog();

private:
    Qlog();
    // One line: level, filters, prefixes, formatting (or the text as it stands).
    void Write(const char* text, va_list args, bool plain);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes ">>>IN: name" on construction and "<<<OUT: name" on destruction.
class QlogScope {
public:
    explicit QlogScope(const char* name);
    ~QlogScope();
private:
    char m_name[200];
};

#define TRACE(...) Qlog::Instance()->Log(__VA_ARGS__)
#define TRACEST_CAT2(a, b) a##b
#define TRACEST_CAT(a, b) TRACEST_CAT2(a, b)
#define TRACEST(name) QlogScope TRACEST_CAT(qlogScope_, __LINE__)(name)
