#pragma once
// Thin RAII owner of one SQLite connection. Nothing outside src/platform/sqlite sees
// the SQLite headers; callers work with these wrappers only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct sqlite3;
class SqliteStatement;

class SqliteDatabase {
public:
    SqliteDatabase();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating when allowed) the file. Closes an earlier connection first.
    bool Open(const std::string& path, bool create);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    // Runs one or more statements that return no rows; false on error.
    bool Exec(const std::string& sql);
    // Compiles one statement; null on error (the error stays readable below).
    std::unique_ptr<SqliteStatement> Prepare(const std::string& sql);

    int64_t Changes() const;
    int64_t LastInsertRowId() const;
    bool InTransaction() const;  // false in autocommit mode

    // Error of the last failed call on this connection.
    int LastErrorCode() const;          // extended result code
    std::string LastErrorMessage() const;
    static std::string ErrorString(int code);  // SQLite's text for a code
    // errno of the failed system call behind the last error; ask right after the
    // failure, before anything else can change errno.
    int LastSystemErrno() const;
    // Codes that say the disk or file refused a write (full, read-only, I/O error,
    // cannot open); IsDiskFull for the full disk alone.
    static bool IsWriteFault(int code);
    static bool IsDiskFull(int code);

    // Functions and collations of our own (month/year, first, case folding, like).
    bool RegisterLibraryFunctions();

    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};
