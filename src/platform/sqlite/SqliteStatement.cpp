/*
 * Owns one compiled SQLite statement and forwards each call to the matching sqlite3 function,
 * turning result codes into bools or small enums. A caller binds 1-based parameters, calls Step
 * while it returns Row and reads the current row's columns, then calls Reset to run it again. The
 * statement is finalized when the object is destroyed; copying is forbidden, so that happens once.
 */
#include "platform/sqlite/SqliteStatement.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

bool SqliteStatement::BindNull(int index) { return sqlite3_bind_null(m_stmt, index) == SQLITE_OK; }
bool SqliteStatement::BindInt(int index, int64_t value) {
    return sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}
bool SqliteStatement::BindDouble(int index, double value) {
    return sqlite3_bind_double(m_stmt, index, value) == SQLITE_OK;
}
// SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so value may go away before Step;
// the explicit size keeps embedded zero bytes.
bool SqliteStatement::BindText(int index, const std::string& value) {
    return sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}
bool SqliteStatement::BindBlob(int index, const std::vector<uint8_t>& value) {
    return sqlite3_bind_blob64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}
int SqliteStatement::ParameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

// Any other code, such as SQLITE_BUSY or a constraint failure, is reported as Error without the
// code itself.
SqliteStatement::StepResult SqliteStatement::Step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return Row;
    if (rc == SQLITE_DONE) return Done;
    return Error;
}

void SqliteStatement::Reset() { sqlite3_reset(m_stmt); }
void SqliteStatement::ClearBindings() { sqlite3_clear_bindings(m_stmt); }

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }
std::string SqliteStatement::ColumnName(int index) const {
    const char* n = sqlite3_column_name(m_stmt, index);
    return n ? n : "";
}
SqliteStatement::ColumnType SqliteStatement::GetColumnType(int index) const {
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER: return Integer;
    case SQLITE_FLOAT: return Float;
    case SQLITE_TEXT: return Text;
    case SQLITE_BLOB: return Blob;
    default: return Null;
    }
}
int64_t SqliteStatement::ColumnInt(int index) const { return sqlite3_column_int64(m_stmt, index); }
double SqliteStatement::ColumnDouble(int index) const { return sqlite3_column_double(m_stmt, index); }
// The text is fetched before its byte count, the order SQLite asks for. The count sets the length,
// so zero bytes inside the text survive; a NULL column gives an empty string.
std::string SqliteStatement::ColumnText(int index) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, index);
    int n = sqlite3_column_bytes(m_stmt, index);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
}
// A NULL column and a zero-length blob both return a null pointer here and give an empty vector.
std::vector<uint8_t> SqliteStatement::ColumnBlob(int index) const {
    const uint8_t* b = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, index));
    int n = sqlite3_column_bytes(m_stmt, index);
    return b ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>();
}
bool SqliteStatement::IsReadOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }
std::string SqliteStatement::Sql() const {
    const char* s = sqlite3_sql(m_stmt);
    return s ? s : "";
}
