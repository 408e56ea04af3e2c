#pragma once
// Helpers of the library store tests: a fresh store in a temporary folder, a second
// connection for looking at the file, fixtures built with the sqlite3 tool, and a
// log viewer that keeps every line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Qlog.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/SQLManager.h"
#include "support/TestSupport.h"

namespace dbtest {

class CapturingViewer : public AViewer {
public:
    bool Write(const std::string& line) override {
        std::lock_guard<std::mutex> l(mutex);
        lines.push_back(line);
        return true;
    }
    const char* GetType() const override { return "capture"; }
    bool Contains(const std::string& part) {
        std::lock_guard<std::mutex> l(mutex);
        for (auto& s : lines)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Attaches a capturing viewer for the life of the object.
class LogCapture {
public:
    LogCapture() : viewer(new CapturingViewer) { Qlog::Instance()->AddViewer(viewer); }
    ~LogCapture() { Qlog::Instance()->Reset(); }
    CapturingViewer* viewer;
};

// Runs SQL on a file with the sqlite3 tool (fixtures of old schemas).
inline bool SqliteTool(const std::string& path, const std::string& sql) {
    return testsupport::RunProgram({"sqlite3", path, sql}) == 0;
}

// A read-only look at a file through its own connection.
inline int QueryInt(const std::string& path, const std::string& sql, const DbParams& params = {}) {
    ADODatabase db;
    if (!db.Open(path)) return -999;
    ADORecordset rs(&db);
    if (!rs.Open(sql, params) || rs.IsEOF()) return -999;
    return rs.GetInt(0);
}

inline std::string QueryText(const std::string& path, const std::string& sql, const DbParams& params = {}) {
    ADODatabase db;
    if (!db.Open(path)) return "<no db>";
    ADORecordset rs(&db);
    if (!rs.Open(sql, params) || rs.IsEOF()) return "<no row>";
    return rs.GetText(0);
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A store opened on a new file in a temporary folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("music.mdb");
        store = std::make_unique<SQLManager>();
        ASSERT_TRUE(store->Init(path));
    }
    int Count(const std::string& sql, const DbParams& params = {}) { return QueryInt(path, sql, params); }
    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<SQLManager> store;
};

inline TagInfo Tags(const std::string& artist, const std::string& album, const std::string& title,
                    const std::string& genre = "") {
    TagInfo t;
    t.Artist = artist;
    t.Album = album;
    t.Title = title;
    t.Genre = genre;
    t.ValidFields = TIF_Artist | TIF_Album | TIF_Title | TIF_Genre;
    return t;
}

}  // namespace dbtest
