#pragma once
// Shared helpers for the test suites: private temporary folders and generated media.
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under $TMPDIR, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a program with an argument list (no shell); returns its exit status, -1 if it
// could not be started. Output goes to /dev/null unless captured.
int RunProgram(const std::vector<std::string>& argv, std::string* capturedStdout = nullptr);

// Makes a sine tone with ffmpeg: frequency Hz, seconds, amplitude in dBFS, at 44.1 kHz
// stereo, encoded by the file's extension. Extra ffmpeg output arguments (tags) go
// before the file name. Returns false when ffmpeg failed.
bool MakeTone(const std::string& path, double frequency, double seconds, double dbfs = -6.0,
              const std::vector<std::string>& extraArgs = {});

// True when something listens on 127.0.0.1 at port (a server the test started is up).
bool CanConnectLocal(int port);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& data);

// Sets an environment variable (null value: removes it) for its lifetime, then puts back
// what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had;
};

// The process's peak resident memory so far, in KiB (what a check of a memory blow-up reads).
long PeakResidentKiB();

}  // namespace testsupport
