/*
 * Logs engine errors in one fixed form and compacts a database by copying it through VACUUM INTO
 * on a connection of its own.
 */
#include "library/AdoWrap.h"

#include <cstdio>
#include <unistd.h>

#include "core/Qlog.h"
#include "library/ADODatabase.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "platform/sqlite/SqliteStatement.h"

void AdoWrap::HandleComError(int code, const std::string& source, const std::string& description) {
    // Codes the engine has no text for are shown in hex instead, such as "Unknown error 0x1F".
    std::string meaning = SqliteDatabase::ErrorString(code);
    if (meaning.empty()) {
        char buf[40];
        snprintf(buf, sizeof buf, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
        meaning = buf;
    }
    TRACE("@1 AdoWrap::HandleComError\r\n\tCode = %08lx\r\n\tCode meaning = %s\r\n\tSource = %s\r\n\tDescription = %s\r\n",
          static_cast<unsigned long>(code), meaning.c_str(), source.c_str(), description.c_str());
}

void AdoWrap::HandleComError(ADODatabase& db) {
    HandleComError(db.LastErrorCode(), "SQLite", db.LastErrorMessage());
}

bool AdoWrap::CompactDatabase(const std::string& sourcePath, const std::string& destinationPath,
                              const std::string& /*password: SQLite files carry none*/) {
    SqliteDatabase db;
    // Our NOCASE must order the copied name indexes, not SQLite's ASCII-only one.
    if (!db.Open(sourcePath, false) || !db.RegisterLibraryFunctions()) {
        TRACE("@1AdoWrap::CompactDatabase. Error: %s\n", db.LastErrorMessage().c_str());
        return false;
    }
    // VACUUM INTO refuses an existing target: a stale one from a crash goes first.
    unlink(destinationPath.c_str());
    // The destination path is bound as a parameter rather than placed in the SQL text.
    auto stmt = db.Prepare("VACUUM INTO ?");
    bool ok = stmt && stmt->BindText(1, destinationPath) && stmt->Step() == SqliteStatement::Done;
    if (!ok) {
        // The message is read before the statement is released.
        std::string err = db.LastErrorMessage();
        stmt.reset();
        TRACE("@1AdoWrap::CompactDatabase. Error: %s\n", err.c_str());
        // A partly written copy is removed, so a later attempt starts without a stale target.
        unlink(destinationPath.c_str());
        return false;
    }
    return true;
}
