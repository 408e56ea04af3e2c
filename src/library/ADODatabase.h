#pragma once
// The library's one database connection (SQLite underneath). Runs statements that
// return no rows, hands out compiled statements from a cache for the cursors, and
// keeps the declared text sizes of the tables. It takes no locks: SQLManager
// serialises every use of it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/DbValue.h"

class SqliteDatabase;
class SqliteStatement;

class ADODatabase {
public:
    ADODatabase();
    virtual ~ADODatabase();
    ADODatabase(const ADODatabase&) = delete;
    ADODatabase& operator=(const ADODatabase&) = delete;

    // Opens the database file (create = make it when missing). Applies WAL,
    // synchronous=NORMAL, foreign settings and our functions and collations.
    bool Open(const std::string& path, bool create = false);
    bool IsOpen() const;
    void Close();
    // "sql [value, 'text', ...]": a statement as it runs, with its bound values, for the log.
    static std::string Describe(const std::string& sql, const DbParams& params);
    const std::string& GetPath() const { return m_path; }

    // Runs one statement that returns no rows, with its "?" values bound in order.
    // Returns the number of rows it changed, or -1 on failure (logged with the text).
    int Execute(const std::string& sql, const DbParams& params = {});

    // Transactions (nestable through savepoints). Begin/Commit of the outermost
    // level use BEGIN IMMEDIATE / COMMIT.
    bool BeginTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();
    int TransactionDepth() const { return m_txDepth; }

    // Rowid of the last inserted row on this connection.
    int64_t LastInsertId() const;

    // A compiled statement for this text (translated once, kept for reuse). The
    // statement is lent: give it back with ReleaseStatement. Null on failure
    // (the error is logged through AdoWrap::HandleComError, not the text).
    SqliteStatement* AcquireStatement(const std::string& sql);
    void ReleaseStatement(SqliteStatement* stmt);

    // Declared size of every bounded text column of a table (lower-case column
    // name -> characters); unbounded text has no entry.
    const std::map<std::string, int>& GetTextSizes(const std::string& table);
    // Lower-case column names of a table in table order; empty when there is no such table.
    std::shared_ptr<const std::vector<std::string>> GetTableColumns(const std::string& table);

    // Engine error of the last failed call, for HandleComError.
    int LastErrorCode() const;
    std::string LastErrorMessage() const;
    // The last failure in words a user understands: the system's reason for a failed
    // write ("No space left on device", "File too large"), else the engine's message.
    std::string LastErrorCause() const;
    // The last failure was the disk's or the file's: more writes would fail alike.
    bool LastErrorIsWriteFault() const;

    // Drops cached statements and table shapes (after a schema change).
    void ClearCaches();

    SqliteDatabase* Engine() { return m_db.get(); }

private:
    struct CachedStatement {
        std::unique_ptr<SqliteStatement> stmt;
        bool inUse = false;
    };
    bool BindAll(SqliteStatement* stmt, const DbParams& params);
    // Keeps the engine's current error for LastErrorCode/Message.
    void CaptureError();
    // Runs a transaction-control statement (BEGIN, SAVEPOINT spN, RELEASE spN, COMMIT,
    // ROLLBACK ...) compiled once: every added track opens and releases a savepoint.
    bool ExecControl(const std::string& sql);

    std::unique_ptr<SqliteDatabase> m_db;
    std::string m_path;
    std::unordered_multimap<std::string, CachedStatement> m_cache;
    std::unordered_map<const SqliteStatement*, std::string> m_owned;  // lent stmt -> cache key
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_control;  // ExecControl's
    std::map<std::string, std::map<std::string, int>> m_textSizes;
    std::map<std::string, std::shared_ptr<const std::vector<std::string>>> m_tableColumns;
    int m_txDepth = 0;
    int m_lastError = 0;
    int m_lastSysErrno = 0;  // the system's errno behind m_lastError, when it has one
    std::string m_lastMessage;

    friend class ADORecordset;
};
