#pragma once
// Log viewer that sends every line to the log window of another program (the external
// log viewer) over a local socket of the user's runtime folder. The window confirms each
// line; a line it does not confirm ends the connection and the viewer is dead.
//
// Wire format of a line: 4-byte little-endian tag (888), 4-byte little-endian length,
// then the line's bytes with a terminating zero. The answer is one byte, 1 = taken.
#include "core/Qlog.h"

#include <string>

class CopyDataViewer : public AViewer {
public:
    static constexpr unsigned kTag = 888;
    // The name the external viewer's window goes by; its socket has this name.
    static constexpr const char* kWindowName = "QlogDebugger2";
    static constexpr int kAnswerTimeoutMs = 2000;

    // The socket of the external viewer in the runtime folder ("" without one).
    static std::string DefaultSocketPath();
    // Whether a window listens there (a receiver of the same user answers a connection).
    static bool WindowExists(const std::string& socketPath);

    // Connects at once; without a window the viewer is dead from the first line.
    explicit CopyDataViewer(const std::string& socketPath);
    ~CopyDataViewer() override;
    CopyDataViewer(const CopyDataViewer&) = delete;
    CopyDataViewer& operator=(const CopyDataViewer&) = delete;

    bool Write(const std::string& line) override;
    const char* GetType() const override { return "COD"; }
    bool IsConnected() const { return m_fd >= 0; }

    // A connected socket to the path whose listener runs as this user, or -1.
    static int Connect(const std::string& socketPath);

private:
    void Forget();
    int m_fd = -1;
};
