/*
 * Implements a cursor over one prepared SQLite statement taken from the connection, in one of
 * three modes chosen at Open: a forward read, an append cursor that only knows a table's shape, or
 * an edit cursor whose query is rewritten to select the rowid first. Open prepares and binds the
 * statement and steps to the first row. MoveNext steps on, and ReadColumn serves every typed
 * getter, either from the statement or, after an insert, from the row kept in m_row. AddNew or
 * Edit starts an edit, SetFieldValue gathers values in m_pending, and Update runs them as one
 * bound INSERT or UPDATE on a second statement. Close returns the statement and resets the cursor.
 */
#include "library/ADORecordset.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/Qlog.h"
#include "library/ADODatabase.h"
#include "library/AdoWrap.h"
#include "library/SQLManager.h"
#include "platform/sqlite/SqliteStatement.h"

namespace {
// Keeps the length of the text, so positions found in the lower-cased copy are valid in the
// original too.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return s;
}

bool IsIdentChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "SELECT * FROM <table> ..." -> table name and the text with the rowid selected first.
bool ParseEditSource(const std::string& sql, std::string& table, std::string& rewritten) {
    std::string low = Lower(sql);
    size_t i = 0;
    auto skip = [&] {
        while (i < low.size() && isspace(static_cast<unsigned char>(low[i]))) ++i;
    };
    // Matches a keyword after any blanks and advances past it. On a mismatch the position is left
    // after the skipped blanks.
    auto word = [&](const char* w) {
        skip();
        size_t n = strlen(w);
        if (low.compare(i, n, w) != 0) return false;
        i += n;
        return true;
    };
    if (!word("select")) return false;
    // Right after "select", where the rowid column is spliced in.
    size_t afterSelect = i;
    if (!word("*") || !word("from")) return false;
    skip();
    size_t start = i;
    while (i < low.size() && IsIdentChar(low[i])) ++i;
    if (i == start) return false;
    // The table name is cut from the original text, so its case is kept.
    table = sql.substr(start, i - start);
    // For example, "SELECT * FROM t WHERE id=?" becomes "SELECT rowid, * FROM t WHERE id=?", so
    // the rowid is column 0.
    rewritten = sql.substr(0, afterSelect) + " rowid," + sql.substr(afterSelect);
    return true;
}
}  // namespace

ADORecordset::ADORecordset(ADODatabase* db) : m_db(db) {}

ADORecordset::~ADORecordset() { Close(); }

// Cursor type 0, lock 1 and options 1 give a plain forward read.
bool ADORecordset::Open(const std::string& source) { return Open(source, DbParams{}, 0, 1, 1); }

bool ADORecordset::Open(const std::string& source, int cursorType, int lockType, int options) {
    return Open(source, DbParams{}, cursorType, lockType, options);
}

// The lock type is ignored. Options 2 opens a table for appending, and cursor type 2 opens an
// editable query. Any other combination reads rows.
bool ADORecordset::Open(const std::string& source, const DbParams& params, int cursorType, int /*lockType*/,
                        int options) {
    // Reopening drops the previous statement, its rows and any pending edit first.
    Close();
    if (!m_db || !m_db->IsOpen()) {
        TRACE("@0FAILED SQL:'%s'\r\n", ADODatabase::Describe(source, params).c_str());
        return false;
    }
    m_cursorType = cursorType;
    std::string sql = source;
    m_offset = 0;
    // No statement is kept here, so m_stmt stays null and reads return empty values. AddNew is
    // allowed afterwards only when the cursor type is 1.
    if (options == 2) {
        // A table opened for appending: no rows are read, only its shape.
        auto cols = m_db->GetTableColumns(source);
        if (!cols || cols->empty()) {
            AdoWrap::HandleComError(1, "SQLite", "no such table: " + source);
            TRACE("@0FAILED SQL:'%s'\r\n", ADODatabase::Describe(source, params).c_str());
            return false;
        }
        m_table = source;
        m_columns = cols;
        m_open = true;
        m_eof = true;
        return IsOpen();
    }
    if (cursorType == 2) {
        std::string rewritten;
        if (!ParseEditSource(source, m_table, rewritten)) {
            AdoWrap::HandleComError(1, "ADORecordset", "an editable cursor needs SELECT * FROM <table> ...");
            TRACE("@0FAILED SQL:'%s'\r\n", ADODatabase::Describe(source, params).c_str());
            return false;
        }
        sql = rewritten;
        // Every visible column index is shifted by one to step over the selected rowid.
        m_offset = 1;
    }
    m_stmt = m_db->AcquireStatement(sql);
    if (!m_stmt) {
        TRACE("@0FAILED SQL:'%s'\r\n", ADODatabase::Describe(source, params).c_str());
        return false;
    }
    // A bind failure returns the statement to the connection before reporting.
    if (!m_db->BindAll(m_stmt, params)) {
        AdoWrap::HandleComError(*m_db);
        TRACE("@0FAILED SQL:'%s'\r\n", ADODatabase::Describe(source, params).c_str());
        ReleaseStatement();
        return false;
    }
    int n = m_stmt->ColumnCount();
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(n);
    // Names start after the rowid on edit cursors and are lower-cased, so lookups by name ignore
    // case.
    for (int c = m_offset; c < n; ++c) names->push_back(Lower(m_stmt->ColumnName(c)));
    m_columns = std::move(names);
    m_open = true;
    // An empty result still succeeds, with IsEOF true. Only an engine error while stepping closes
    // the cursor.
    if (!Step()) {
        TRACE("@0FAILED SQL:'%s'\r\n", ADODatabase::Describe(source, params).c_str());
        Close();
        return false;
    }
    return IsOpen();
}

bool ADORecordset::Step() {
    // Any row kept from an insert is dropped, so reads go back to the statement.
    m_rowMaterialised = false;
    SqliteStatement::StepResult r = m_stmt->Step();
    if (r == SqliteStatement::Row) {
        m_eof = false;
        // Edit cursors remember the rowid of each row for the later UPDATE ... WHERE rowid=?.
        if (m_offset) m_rowid = m_stmt->ColumnInt(0);
        return true;
    }
    m_eof = true;
    // Reaching the end counts as success. Only an engine error returns false, after it has been
    // captured and logged.
    if (r == SqliteStatement::Done) return true;
    m_db->CaptureError();
    AdoWrap::HandleComError(*m_db);
    return false;
}

void ADORecordset::ReleaseStatement() {
    if (m_stmt) m_db->ReleaseStatement(m_stmt);
    m_stmt = nullptr;
}

// Also false once the connection itself has been closed, even if this cursor was never closed.
bool ADORecordset::IsOpen() const { return m_open && m_db && m_db->IsOpen(); }

bool ADORecordset::IsEOF() const { return !m_open || m_eof; }

// Returns true after the last row as well, so callers must test IsEOF after each call.
bool ADORecordset::MoveNext() {
    if (!m_open || m_eof || !m_stmt) {
        m_eof = true;
        return false;
    }
    return Step();
}

// Pending edits are dropped only when the cursor was open.
void ADORecordset::Close() {
    if (m_open) CancelUpdate();
    ReleaseStatement();
    m_open = false;
    m_eof = true;
    m_rowMaterialised = false;
    m_row.clear();
    m_columns.reset();
    m_table.clear();
    m_offset = 0;
    m_rowid = 0;
}

bool ADORecordset::AddNew() {
    // Needs an open cursor with a table, opened with cursor type 1.
    if (!IsOpen() || m_table.empty() || m_cursorType != 1) return false;
    m_pending.clear();
    m_editMode = EditAdd;
    return true;
}

void ADORecordset::Edit() {
    m_pending.clear();
    m_editMode = EditInProgress;
}

void ADORecordset::CancelUpdate() {
    m_pending.clear();
    m_editMode = EditNone;
}

// A position maps to the lower-cased column name, so both overloads end in the same checks.
bool ADORecordset::SetFieldValue(short column, const DbValue& value) {
    if (!m_columns || column < 0 || column >= static_cast<short>(m_columns->size())) {
        TRACE("@1CADORecordset::SetVariantFieldValue.\n");
        return false;
    }
    return SetFieldValue((*m_columns)[column], value);
}

// Requires AddNew or Edit first. Names are matched case-insensitively against the cursor's
// columns.
bool ADORecordset::SetFieldValue(const std::string& column, const DbValue& value) {
    if (m_editMode == EditNone) {
        TRACE("@1CADORecordset::SetFieldValue. Field is not Editable!!! First Call ->Edit()");
        return false;
    }
    std::string low = Lower(column);
    bool known = false;
    if (m_columns)
        for (const std::string& c : *m_columns)
        if (c == low) {
            known = true;
            break;
        }
    // Read cursors have no table, so they reject every set.
    if (!known || m_table.empty()) {
        AdoWrap::HandleComError(1, "ADORecordset", "no such column: " + column);
        TRACE("@1CADORecordset::SetVariantFieldValue.\n");
        return false;
    }
    DbValue v = value;
    // Text is cut to the size the connection records for that column of the table. Columns without
    // a recorded size keep the whole text.
    if (v.type == DbValue::Text) {
        const auto& sizes = m_db->GetTextSizes(m_table);
        auto it = sizes.find(low);
        if (it != sizes.end()) v.s = SQLManager::CutText(v.s, it->second);
    }
    for (auto& p : m_pending) {
        if (p.first == low) {
            // Setting a blob column again with a blob appends to it, so large values can be
            // written in chunks. Any other repeat replaces the earlier value.
            if (v.type == DbValue::Blob && p.second.type == DbValue::Blob)
                p.second.blob.insert(p.second.blob.end(), v.blob.begin(), v.blob.end());  // appended chunk
            else
                p.second = std::move(v);
            return true;
        }
    }
    // Columns keep the order in which they were first set, which fixes the order of the SQL and
    // its params.
    m_pending.emplace_back(low, std::move(v));
    return true;
}

// Runs the pending values as one statement. On any failure the edit is cancelled and false is
// returned.
bool ADORecordset::Update() {
    if (m_editMode == EditNone || !IsOpen()) return false;
    DbParams params;
    params.reserve(m_pending.size() + 1);
    std::string sql;
    if (m_editMode == EditAdd) {
        std::string cols, marks;
        for (auto& p : m_pending) {
            if (!cols.empty()) {
                cols += ",";
                marks += ",";
            }
            // Names are quoted, and every value goes in as a "?" bound from params in the same
            // order.
            cols += "\"" + p.first + "\"";
            marks += "?";
            params.push_back(std::move(p.second));
        }
        // The new key comes back from the statement itself, not from connection state.
        sql = cols.empty() ? "INSERT INTO " + m_table + " DEFAULT VALUES RETURNING rowid"
                           : "INSERT INTO " + m_table + " (" + cols + ") VALUES (" + marks + ") RETURNING rowid";
    } else {
        // With no current row there is no rowid to update.
        if (m_eof && !m_rowMaterialised) {
            CancelUpdate();
            return false;
        }
        // An edit with no values succeeds without running any SQL.
        if (m_pending.empty()) {
            CancelUpdate();
            return true;
        }
        std::string sets;
        for (auto& p : m_pending) {
            if (!sets.empty()) sets += ",";
            sets += "\"" + p.first + "\"=?";
            params.push_back(std::move(p.second));
        }
        // The rowid is the last param, matching the WHERE placeholder.
        params.emplace_back(static_cast<long long>(m_rowid));
        sql = "UPDATE " + m_table + " SET " + sets + " WHERE rowid=?";
    }
    SqliteStatement* stmt = m_db->AcquireStatement(sql);
    bool ok = stmt && m_db->BindAll(stmt, params);
    if (ok) {
        SqliteStatement::StepResult r = stmt->Step();
        if (r == SqliteStatement::Row && m_editMode == EditAdd) {
            // The cursor now stands on the new row: the values written, and its key.
            m_rowid = stmt->ColumnInt(0);
            // Columns never set stay null in the kept row, even if the table gives them defaults.
            // params[i] lines up with m_pending[i], because both were filled in the same loop.
            size_t n = m_columns ? m_columns->size() : 0;
            m_row.assign(n, DbValue::MakeNull());
            for (size_t c = 0; c < n; ++c) {
                const std::string& name = (*m_columns)[c];
                // A column named "id" is filled with the new rowid.
                if (name == "id") {
                    m_row[c] = DbValue(static_cast<long long>(m_rowid));
                    continue;
                }
                for (size_t i = 0; i < m_pending.size(); ++i)
                    if (m_pending[i].first == name) m_row[c] = std::move(params[i]);
            }
            // Steps on until the statement is done, so that the result below can check for Done.
            while ((r = stmt->Step()) == SqliteStatement::Row) {
            }
        }
        ok = (r == SqliteStatement::Done);
        if (!ok) {
            m_db->CaptureError();
        }
    }
    // The statement goes back to the connection before any error is logged.
    if (stmt) m_db->ReleaseStatement(stmt);
    if (!ok) {
        if (stmt) AdoWrap::HandleComError(*m_db);
        TRACE("@0CADORecordset::Update. Failed\r\n");
        CancelUpdate();
        return false;
    }
    // After an insert, the cursor reads the new row from m_row until the next Step.
    if (m_editMode == EditAdd) {
        m_rowMaterialised = true;
        m_eof = false;
    }
    m_pending.clear();
    m_editMode = EditNone;
    return true;
}

int ADORecordset::GetFieldCount() const { return m_columns ? static_cast<int>(m_columns->size()) : 0; }

// Returns -1 for an unknown name. ReadColumn treats -1 as absent, so getters by name then return
// their neutral value.
short ADORecordset::GetColumnIndex(const std::string& name) const {
    std::string low = Lower(name);
    if (!m_columns) return -1;
    for (size_t i = 0; i < m_columns->size(); ++i)
        if ((*m_columns)[i] == low) return static_cast<short>(i);
    return -1;
}

// A closed cursor, end of rows, or a bad index gives a default DbValue, while a SQL NULL gives
// MakeNull. The getters tell the two apart.
DbValue ADORecordset::ReadColumn(short column) const {
    if (!m_open || m_eof || column < 0) return DbValue();
    if (m_rowMaterialised) return column < static_cast<short>(m_row.size()) ? m_row[column] : DbValue();
    // m_offset skips the rowid, so column 0 is the first selected column.
    if (!m_stmt || column + m_offset >= m_stmt->ColumnCount()) return DbValue();
    int c = column + m_offset;
    switch (m_stmt->GetColumnType(c)) {
    case SqliteStatement::Integer: return DbValue(static_cast<long long>(m_stmt->ColumnInt(c)));
    case SqliteStatement::Float: return DbValue(m_stmt->ColumnDouble(c));
    case SqliteStatement::Text: return DbValue(m_stmt->ColumnText(c));
    case SqliteStatement::Blob: return DbValue(m_stmt->ColumnBlob(c));
    default: return DbValue::MakeNull();
    }
}

// Other kinds give 0 and false. Larger integers are narrowed by the cast.
bool ADORecordset::GetFieldValue(short column, short& value) {
    DbValue v = ReadColumn(column);
    value = v.type == DbValue::Integer ? static_cast<short>(v.i) : 0;
    return v.type == DbValue::Integer;
}

bool ADORecordset::GetFieldValue(short column, int& value) {
    DbValue v = ReadColumn(column);
    value = v.type == DbValue::Integer ? static_cast<int>(v.i) : 0;
    return v.type == DbValue::Integer;
}

bool ADORecordset::GetFieldValue(short column, unsigned int& value) {
    DbValue v = ReadColumn(column);
    value = v.type == DbValue::Integer ? static_cast<unsigned int>(v.i) : 0;
    return v.type == DbValue::Integer;
}

bool ADORecordset::GetFieldValue(short column, int64_t& value) {
    DbValue v = ReadColumn(column);
    value = v.type == DbValue::Integer ? v.i : 0;
    return v.type == DbValue::Integer;
}

// Integers are accepted and widened to double.
bool ADORecordset::GetFieldValue(short column, double& value) {
    DbValue v = ReadColumn(column);
    if (v.type == DbValue::Float) value = v.f;
    else if (v.type == DbValue::Integer) value = static_cast<double>(v.i);
    else value = 0.0;
    return v.type == DbValue::Float || v.type == DbValue::Integer;
}

// A null reads as a zero date and returns true. Text that does not parse returns false.
bool ADORecordset::GetFieldValue(short column, DbDateTime& value) {
    DbValue v = ReadColumn(column);
    if (v.type == DbValue::Text && DbDateTime::FromSqlText(v.s, value)) return true;
    value = DbDateTime();
    return v.type == DbValue::Null;
}

// An out-of-range index on an open row reads as an empty string and returns true. At end of rows
// or when closed, the result is false.
bool ADORecordset::GetFieldValue(short column, std::string& value) {
    DbValue v = ReadColumn(column);
    if (v.type == DbValue::Text) {
        value = std::move(v.s);
        return true;
    }
    if (v.type == DbValue::Null || v.type == DbValue::Empty) {
        if (v.type == DbValue::Empty && (!m_open || m_eof)) return false;
        value.clear();
        return true;
    }
    return false;
}

// Names are resolved per call with a linear search of the columns.
bool ADORecordset::GetFieldValue(const std::string& column, int& value) {
    return GetFieldValue(GetColumnIndex(column), value);
}
bool ADORecordset::GetFieldValue(const std::string& column, double& value) {
    return GetFieldValue(GetColumnIndex(column), value);
}
bool ADORecordset::GetFieldValue(const std::string& column, DbDateTime& value) {
    return GetFieldValue(GetColumnIndex(column), value);
}
bool ADORecordset::GetFieldValue(const std::string& column, std::string& value) {
    return GetFieldValue(GetColumnIndex(column), value);
}

// Relies on the getter storing the neutral value when it fails.
int ADORecordset::GetInt(short column) {
    int v = 0;
    GetFieldValue(column, v);
    return v;
}
double ADORecordset::GetDouble(short column) {
    double v = 0;
    GetFieldValue(column, v);
    return v;
}
std::string ADORecordset::GetText(short column) {
    std::string v;
    GetFieldValue(column, v);
    return v;
}
DbDateTime ADORecordset::GetDate(short column) {
    DbDateTime v;
    GetFieldValue(column, v);
    return v;
}
// False at end of rows or for a bad index, since those read as a default DbValue rather than a
// null.
bool ADORecordset::IsNull(short column) { return ReadColumn(column).type == DbValue::Null; }
