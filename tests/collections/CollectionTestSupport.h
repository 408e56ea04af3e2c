#pragma once
// A library in a temporary home, a message bus that records what it delivers, a log
// viewer that keeps the lines, and a collection manager wired to them.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collections/CollectionManager.h"
#include "core/Qlog.h"
#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "library/SQLManager.h"
#include "support/TestSupport.h"

namespace colltest {

class RecordingReceiver : public Receiver {
public:
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override { messages.push_back(msg); }
    int Count(int msg) const {
        int n = 0;
        for (int m : messages) n += m == msg;
        return n;
    }
    std::vector<int> messages;
};

// Keeps the log lines written while it is attached.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines() const;
    bool Contains(const std::string& text) const;

private:
    class Viewer;
    static std::mutex s_lock;
    static std::vector<std::string>* s_lines;
    std::vector<std::string> m_lines;
};

class Library {
public:
    Library();
    ~Library();
    SQLManager sql;
    testsupport::TempDir home;
    std::string music;  // an empty folder to fill
    VectorTransmitter bus;
    RecordingReceiver receiver;

    // The user-message log, filled from the job's thread.
    std::vector<std::string> UserLog() const;
    CollectionManager::Config MakeConfig();

    // Polls the manager once a second... faster: until nothing is updating (30 s at most).
    static bool WaitIdle(CollectionManager& manager);

    int TrackCount(int collectionID);
    std::vector<TrackRecord> Tracks(int collectionID);

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_userLog;
};

// Writes an audio file with tags (ffmpeg); false when ffmpeg failed.
bool MakeTaggedFile(const std::string& path, const std::string& title, const std::string& artist,
                    const std::string& album);

}  // namespace colltest
