/*
 * Fixtures for the collection tests. LogCapture points a static line buffer at its own vector and
 * registers a viewer with the Qlog singleton, so each line that viewer receives is kept until the
 * capture is destroyed. Library builds a database and an empty music folder under a temporary home
 * and hooks a recording receiver onto its bus. User messages from MakeConfig's callback arrive on
 * the job's thread, so they are appended to the library's log under its mutex. WaitIdle polls a
 * manager until it stops updating.
 */
#include "collections/CollectionTestSupport.h"

#include <filesystem>

#include "library/TracksFilter.h"

namespace colltest {

std::mutex LogCapture::s_lock;
std::vector<std::string>* LogCapture::s_lines = nullptr;

// Writes go through the static pointer, so the viewer needs no link to its LogCapture; with no
// capture attached the line is dropped, but Write still returns true.
class LogCapture::Viewer : public AViewer {
public:
    bool Write(const std::string& line) override {
        std::lock_guard<std::mutex> lk(s_lock);
        if (s_lines) s_lines->push_back(line);
        return true;
    }
    const char* GetType() const override { return "capture"; }
};

// The pointer is set before the viewer is added, so lines written just after AddViewer are kept.
LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> lk(s_lock);
        s_lines = &m_lines;
    }
    Qlog::Instance()->Reset();
    Qlog::Instance()->SetParam(Qlog::Depth, 4);
    Qlog::Instance()->AddViewer(new Viewer);
}

// The pointer is cleared under the lock, so a write that arrives late finds null instead of
// appending to a vector that is about to be destroyed.
LogCapture::~LogCapture() {
    Qlog::Instance()->Reset();
    std::lock_guard<std::mutex> lk(s_lock);
    s_lines = nullptr;
}

// Returns a copy taken under the lock, so callers can iterate while the viewer keeps appending.
std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lk(s_lock);
    return m_lines;
}

// Substring match over every captured line; false when nothing was captured.
bool LogCapture::Contains(const std::string& text) const {
    for (const std::string& l : Lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

Library::Library() {
    music = home.path() + "/music";
    std::filesystem::create_directories(music);
    sql.Init(home.path() + "/music.mdb");
    bus.RegisterReceiver(&receiver);
}

Library::~Library() { bus.UnregisterReceiver(&receiver); }

std::vector<std::string> Library::UserLog() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_userLog;
}

// The callback captures this, so a config or params built from it must not outlive the Library.
CollectionManager::Config Library::MakeConfig() {
    CollectionManager::Config c;
    c.userLog = [this](const std::string& text) {
        std::lock_guard<std::mutex> lk(m_lock);
        m_userLog.push_back(text);
    };
    c.readerThreads = 2;
    return c;
}

// With a 30 s deadline and 10 ms sleeps this makes at most about 3000 polls; returns false if the
// manager is still updating at the deadline.
bool Library::WaitIdle(CollectionManager& manager) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (manager.IsUpdating() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        manager.Poll();
    }
    return !manager.IsUpdating();
}

int Library::TrackCount(int collectionID) {
    std::vector<std::pair<int, std::string>> paths;
    sql.GetCollectionTrackPaths(collectionID, paths);
    return static_cast<int>(paths.size());
}

// Copies the pointed-to records out, so the result does not depend on col's lifetime.
std::vector<TrackRecord> Library::Tracks(int collectionID) {
    TrackRecordCollection col;
    TracksFilter f;
    f.collectionID.Set(collectionID, 1);
    sql.GetTrackRecordCollection(col, f);
    std::vector<TrackRecord> out;
    for (auto& t : col) out.push_back(*t);
    return out;
}

bool MakeTaggedFile(const std::string& path, const std::string& title, const std::string& artist,
                    const std::string& album) {
    return testsupport::MakeTone(path, 440, 0.5, -6.0,
                                 {"-metadata", "title=" + title, "-metadata", "artist=" + artist, "-metadata",
                                  "album=" + album});
}

}  // namespace colltest
