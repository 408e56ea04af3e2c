#pragma once
// Thin RAII wrapper over one libmpv player instance. libmpv is opened at run time on first
// use, so a program that never plays a video never loads it. Owned and driven from one thread;
// events are polled (no callbacks into our code from mpv's threads).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MpvPlayer {
public:
    using Options = std::vector<std::pair<std::string, std::string>>;

    struct Event {
        enum Kind { StartFile, FileLoaded, EndOfFile, EndError, EndStopped, EndRedirect, PauseChanged, Other };
        Kind kind = Other;
        int64_t entryId = 0;   // playlist entry of StartFile/End*
        int error = 0;         // mpv error code of EndError
        bool paused = false;   // PauseChanged
    };

    // True when libmpv could be loaded (done once, on first call; a reason otherwise).
    static bool Available(std::string* error = nullptr);

    // Creates and initialises a player with the given options (set before
    // initialisation, e.g. {"vo","null"}, {"wid","1234"}). Null on failure, with a reason.
    static std::unique_ptr<MpvPlayer> Create(const Options& options, std::string* error = nullptr);
    ~MpvPlayer();
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Replaces the current file. Returns false when the command was refused.
    bool LoadFile(const std::string& path);
    // Unloads the current file.
    bool StopPlayback();
    bool Seek(double seconds);

    bool SetFlag(const char* name, bool value);
    bool GetFlag(const char* name, bool* value);
    bool SetDouble(const char* name, double value);
    bool GetDouble(const char* name, double* value);
    bool GetInt(const char* name, int64_t* value);
    bool GetString(const char* name, std::string* value);

    // Next event, waiting up to timeoutSeconds (0 = only what is queued). False when none.
    bool NextEvent(double timeoutSeconds, Event* event);

    static std::string ErrorText(int error);

private:
    explicit MpvPlayer(void* handle) : m_handle(handle) {}
    void* m_handle;  // mpv_handle*
};
