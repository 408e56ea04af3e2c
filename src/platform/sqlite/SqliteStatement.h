#pragma once
// Thin RAII owner of one compiled SQLite statement.
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_stmt;
struct sqlite3;

class SqliteStatement {
public:
    enum StepResult { Row, Done, Error };
    enum ColumnType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are 1-based, as in SQLite.
    bool BindNull(int index);
    bool BindInt(int index, int64_t value);
    bool BindDouble(int index, double value);
    bool BindText(int index, const std::string& value);
    bool BindBlob(int index, const std::vector<uint8_t>& value);
    int ParameterCount() const;

    StepResult Step();
    // Back to the start, keeping the bindings (Reset) or dropping them (ClearBindings).
    void Reset();
    void ClearBindings();

    int ColumnCount() const;
    std::string ColumnName(int index) const;
    ColumnType GetColumnType(int index) const;
    int64_t ColumnInt(int index) const;
    double ColumnDouble(int index) const;
    std::string ColumnText(int index) const;
    std::vector<uint8_t> ColumnBlob(int index) const;

    bool IsReadOnly() const;
    std::string Sql() const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};
