#include "library/CADOXCatalog.h"

#include "core/Qlog.h"
#include "library/AdoWrap.h"
#include "platform/sqlite/SqliteDatabase.h"

bool CADOXCatalog::Init() { return true; }

bool CADOXCatalog::CreateDatabase(const std::string& path) {
    TRACE("@4ADOXCatalog::CreateDatabase. Entering Create..");
    SqliteDatabase db;
    // Switching to WAL writes the file header, so the file exists from here on.
    if (!db.Open(path, true) || !db.Exec("PRAGMA journal_mode=WAL")) {
        TRACE("@0ADOXCatalog::CreateDatabase. Fail!");
        AdoWrap::HandleComError(db.LastErrorCode(), "SQLite", db.LastErrorMessage());
        return false;
    }
    TRACE("@4ADOXCatalog::CreateDatabase. Success!");
    return true;
}
