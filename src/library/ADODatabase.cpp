/*
 * Wraps one SqliteDatabase connection. Statement texts are translated by JetSqlTranslator,
 * compiled, and kept in m_cache under their untranslated text with an inUse flag, while m_owned
 * maps each lent pointer back to its key, so every AcquireStatement must be paired with
 * ReleaseStatement. Transactions nest through savepoints named by m_txDepth. Each failure copies
 * the engine's code, errno and message into the m_last fields and reports them through
 * AdoWrap::HandleComError. Open must succeed before anything else does work.
 */
#include "library/ADODatabase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/Qlog.h"
#include "library/AdoWrap.h"
#include "library/JetSqlTranslator.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "platform/sqlite/SqliteStatement.h"

ADODatabase::ADODatabase() = default;

ADODatabase::~ADODatabase() { Close(); }

// Opening again closes the previous connection first. On any failure m_db is reset, so IsOpen is
// false afterwards.
bool ADODatabase::Open(const std::string& path, bool create) {
    if (m_db && m_db->IsOpen()) Close();
    m_db = std::make_unique<SqliteDatabase>();
    if (!m_db->Open(path, create)) {
        m_lastError = m_db->LastErrorCode();
        m_lastSysErrno = m_db->LastSystemErrno();
        m_lastMessage = m_db->LastErrorMessage();
        AdoWrap::HandleComError(m_lastError, "SQLite", m_lastMessage);
        m_db.reset();
        return false;
    }
    m_path = path;
    // A file that is not a database fails here, on its first read.
    // Savepoint journals stay in memory and a 100,000-track library fits the page
    // cache: scans write each page once per transaction instead of spilling.
    if (!m_db->Exec("PRAGMA journal_mode=WAL") || !m_db->Exec("PRAGMA synchronous=NORMAL") ||
        !m_db->Exec("PRAGMA temp_store=MEMORY") || !m_db->Exec("PRAGMA cache_size=-32768") ||
        !m_db->RegisterLibraryFunctions()) {
        m_lastError = m_db->LastErrorCode();
        m_lastSysErrno = m_db->LastSystemErrno();
        m_lastMessage = m_db->LastErrorMessage();
        AdoWrap::HandleComError(m_lastError, "SQLite", m_lastMessage);
        m_db.reset();
        return false;
    }
    return true;
}

bool ADODatabase::IsOpen() const { return m_db && m_db->IsOpen(); }

void ADODatabase::Close() {
    // The cached statements are destroyed before the connection closes.
    m_cache.clear();
    m_control.clear();
    m_owned.clear();
    m_textSizes.clear();
    m_tableColumns.clear();
    m_txDepth = 0;
    if (m_db) m_db->Close();
    m_db.reset();
}

void ADODatabase::ClearCaches() {
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // An entry that is still lent is kept, together with its m_owned key, so ReleaseStatement
        // can still find it.
        if (it->second.inUse) {
            ++it;  // a cursor still holds it
        } else {
            m_owned.erase(it->second.stmt.get());
            it = m_cache.erase(it);
        }
    }
    m_textSizes.clear();
    m_tableColumns.clear();
}

SqliteStatement* ADODatabase::AcquireStatement(const std::string& sql) {
    if (!IsOpen()) return nullptr;
    auto range = m_cache.equal_range(sql);
    // The multimap can hold several compiled copies of one text: a second cursor on a text already
    // lent gets its own statement.
    for (auto it = range.first; it != range.second; ++it) {
        if (!it->second.inUse) {
            it->second.inUse = true;
            return it->second.stmt.get();
        }
    }
    // Built-up texts (filters, searches) must not grow the cache without end.
    if (m_cache.size() > 256) ClearCaches();
    std::string translated = JetSqlTranslator::Translate(sql);
    auto stmt = m_db->Prepare(translated);
    // A text that fails to compile leaves no entry, so the next call compiles it again.
    if (!stmt) {
        m_lastError = m_db->LastErrorCode();
        m_lastSysErrno = m_db->LastSystemErrno();
        m_lastMessage = m_db->LastErrorMessage();
        AdoWrap::HandleComError(m_lastError, "SQLite", m_lastMessage);
        return nullptr;
    }
    SqliteStatement* raw = stmt.get();
    CachedStatement entry;
    entry.stmt = std::move(stmt);
    entry.inUse = true;
    m_cache.emplace(sql, std::move(entry));
    m_owned[raw] = sql;
    return raw;
}

void ADODatabase::ReleaseStatement(SqliteStatement* stmt) {
    if (!stmt) return;
    // Every statement passed in is reset and unbound; one that did not come from the cache is only
    // reset.
    stmt->Reset();
    stmt->ClearBindings();
    auto owner = m_owned.find(stmt);
    if (owner == m_owned.end()) return;
    auto range = m_cache.equal_range(owner->second);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.stmt.get() == stmt) {
            it->second.inUse = false;
            return;
        }
    }
}

// Binds params in order from index 1. Empty and Null both bind NULL, and dates bind as SQL text.
// Binding stops at the first failure.
bool ADODatabase::BindAll(SqliteStatement* stmt, const DbParams& params) {
    int idx = 1;
    for (const DbValue& v : params) {
        bool ok = true;
        switch (v.type) {
        case DbValue::Empty:
        case DbValue::Null: ok = stmt->BindNull(idx); break;
        case DbValue::Integer: ok = stmt->BindInt(idx, v.i); break;
        case DbValue::Float: ok = stmt->BindDouble(idx, v.f); break;
        case DbValue::Date: ok = stmt->BindText(idx, v.d.ToSqlText()); break;
        case DbValue::Text: ok = stmt->BindText(idx, v.s); break;
        case DbValue::Blob: ok = stmt->BindBlob(idx, v.blob); break;
        }
        if (!ok) return false;
        ++idx;
    }
    return true;
}

namespace {
// Takes the first word after leading whitespace, upper-cased: "  create table t" gives "CREATE".
bool IsSchemaChange(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size() && isspace(static_cast<unsigned char>(sql[i]))) ++i;
    std::string w;
    while (i < sql.size() && isalpha(static_cast<unsigned char>(sql[i])))
        w += static_cast<char>(toupper(static_cast<unsigned char>(sql[i++])));
    return w == "CREATE" || w == "ALTER" || w == "DROP";
}
}  // namespace

// Text values are quoted without escaping and blobs are shown only by size: "UPDATE t SET a=?
// WHERE b=?" with 5 and "x" gives "UPDATE t SET a=? WHERE b=? [5, 'x']".
std::string ADODatabase::Describe(const std::string& sql, const DbParams& params) {
    if (params.empty()) return sql;
    std::string out = sql + " [";
    for (size_t i = 0; i < params.size(); ++i) {
        const DbValue& v = params[i];
        if (i) out += ", ";
        switch (v.type) {
        case DbValue::Integer: out += std::to_string(v.i); break;
        case DbValue::Float: out += std::to_string(v.f); break;
        case DbValue::Date: out += v.d.ToSqlText(); break;
        case DbValue::Text: out += "'" + v.s + "'"; break;
        case DbValue::Blob: out += std::to_string(v.blob.size()) + " bytes"; break;
        default: out += "NULL"; break;
        }
    }
    return out + "]";
}

int ADODatabase::Execute(const std::string& sql, const DbParams& params) {
    if (!IsOpen()) {
        TRACE("@1 ADODatabase::Execute SQL:'%s'\r\n", Describe(sql, params).c_str());
        return -1;
    }
    bool schema = IsSchemaChange(sql);
    if (schema) {
        // Statements are cleared before DDL runs, so none compiled against the old schema is
        // reused.
        if (JetSqlTranslator::Translate(sql).empty()) return 0;  // a statement SQLite has no use for
        ClearCaches();
    }
    SqliteStatement* stmt = AcquireStatement(sql);
    if (!stmt) {
        TRACE("@1 ADODatabase::Execute SQL:'%s'\r\n", Describe(sql, params).c_str());
        return -1;
    }
    int result = -1;
    if (!BindAll(stmt, params)) {
        m_lastError = m_db->LastErrorCode();
        m_lastSysErrno = m_db->LastSystemErrno();
        m_lastMessage = m_db->LastErrorMessage();
    } else {
        SqliteStatement::StepResult r;
        // Rows a statement returns are stepped through and discarded.
        while ((r = stmt->Step()) == SqliteStatement::Row) {
        }
        if (r == SqliteStatement::Done) {
            // A read-only statement reports 0, because Changes() would still count the last write.
            result = stmt->IsReadOnly() ? 0 : static_cast<int>(m_db->Changes());
        } else {
            m_lastError = m_db->LastErrorCode();
            m_lastSysErrno = m_db->LastSystemErrno();
            m_lastMessage = m_db->LastErrorMessage();
        }
    }
    // The error was copied above, before this reset of the statement.
    ReleaseStatement(stmt);
    if (schema) {
        // DDL statements are not worth keeping.
        ClearCaches();
    }
    if (result < 0) {
        AdoWrap::HandleComError(m_lastError, "SQLite", m_lastMessage);
        TRACE("@1 ADODatabase::Execute SQL:'%s'\r\n", Describe(sql, params).c_str());
    }
    return result;
}

bool ADODatabase::ExecControl(const std::string& sql) {
    auto it = m_control.find(sql);
    if (it == m_control.end()) {
        // Control texts are compiled once and kept in m_control; a text that fails to compile runs
        // through Exec and is not kept.
        auto stmt = m_db->Prepare(sql);
        // Not expected for these texts; the plain way still reports the error.
        if (!stmt) return m_db->Exec(sql);
        it = m_control.emplace(sql, std::move(stmt)).first;
    }
    SqliteStatement& stmt = *it->second;
    const bool ok = stmt.Step() == SqliteStatement::Done;
    // Reset after each step lets the same statement run again.
    stmt.Reset();
    return ok;
}

bool ADODatabase::BeginTransaction() {
    if (!IsOpen()) return false;
    bool ok;
    // BEGIN IMMEDIATE is used only when there is no transaction at all. If the engine is already
    // inside one that was begun elsewhere, a savepoint is taken even at depth 0, named sp0.
    if (m_txDepth == 0 && !m_db->InTransaction()) ok = ExecControl("BEGIN IMMEDIATE");
    else ok = ExecControl("SAVEPOINT sp" + std::to_string(m_txDepth));
    if (!ok) {
        m_lastError = m_db->LastErrorCode();
        m_lastSysErrno = m_db->LastSystemErrno();
        m_lastMessage = m_db->LastErrorMessage();
        AdoWrap::HandleComError(m_lastError, "SQLite", m_lastMessage);
        return false;
    }
    // A new unit of work: an old failure says nothing about it.
    if (m_txDepth == 0) {
        m_lastError = 0;
        m_lastSysErrno = 0;
        m_lastMessage.clear();
    }
    ++m_txDepth;
    return true;
}

// Depth drops before the name is built, so it matches Begin's: the Begin made at depth 1 created
// sp1, and the Commit from depth 2 releases sp1.
bool ADODatabase::CommitTransaction() {
    if (!IsOpen() || m_txDepth == 0) return false;
    --m_txDepth;
    bool ok = m_txDepth == 0 ? ExecControl("COMMIT") : ExecControl("RELEASE sp" + std::to_string(m_txDepth));
    if (!ok) {
        m_lastError = m_db->LastErrorCode();
        m_lastSysErrno = m_db->LastSystemErrno();
        m_lastMessage = m_db->LastErrorMessage();
        AdoWrap::HandleComError(m_lastError, "SQLite", m_lastMessage);
        // A failed outermost COMMIT is rolled back, and the depth is already 0 either way.
        if (m_txDepth == 0) ExecControl("ROLLBACK");
    }
    return ok;
}

bool ADODatabase::RollbackTransaction() {
    if (!IsOpen() || m_txDepth == 0) return false;
    --m_txDepth;
    bool ok;
    if (m_txDepth == 0) {
        ok = ExecControl("ROLLBACK");
    } else {
        std::string sp = "sp" + std::to_string(m_txDepth);
        // ROLLBACK TO leaves the savepoint open, so it is released afterwards to close this level.
        ok = ExecControl("ROLLBACK TO " + sp) && ExecControl("RELEASE " + sp);
    }
    // Rolled-back DDL may have changed the tables, so the cached table shapes are dropped.
    m_textSizes.clear();
    m_tableColumns.clear();
    return ok;
}

int64_t ADODatabase::LastInsertId() const { return m_db ? m_db->LastInsertRowId() : 0; }

// Keyed by lower-cased table name. Each declared type with a parenthesis gives its first number:
// VARCHAR(255) gives 255 and DECIMAL(10,2) gives 10. The result is cached even when empty,
// including when no database is open. The reference lasts until the text sizes are cleared.
const std::map<std::string, int>& ADODatabase::GetTextSizes(const std::string& table) {
    std::string key = table;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    auto it = m_textSizes.find(key);
    if (it != m_textSizes.end()) return it->second;
    std::map<std::string, int> sizes;
    if (IsOpen()) {
        auto stmt = m_db->Prepare("SELECT name, type FROM pragma_table_info(?)");
        if (stmt && stmt->BindText(1, table)) {
            while (stmt->Step() == SqliteStatement::Row) {
                std::string name = stmt->ColumnText(0);
                std::string type = stmt->ColumnText(1);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(tolower(c)); });
                size_t open = type.find('(');
                if (open == std::string::npos) continue;
                int n = atoi(type.c_str() + open + 1);
                // Paths are kept whole: a cut path names another file.
                if (n > 0 && name != "path" && name != "pathname") sizes[name] = n;
            }
        }
    }
    return m_textSizes.emplace(key, std::move(sizes)).first->second;
}

void ADODatabase::CaptureError() {
    if (!m_db) return;
    m_lastError = m_db->LastErrorCode();
    m_lastSysErrno = m_db->LastSystemErrno();
    m_lastMessage = m_db->LastErrorMessage();
}

// Keyed by the table name as given, without lower-casing. The shared pointer keeps the list alive
// for callers after the caches are cleared.
std::shared_ptr<const std::vector<std::string>> ADODatabase::GetTableColumns(const std::string& table) {
    auto it = m_tableColumns.find(table);
    if (it != m_tableColumns.end()) return it->second;
    std::vector<std::string> cols;
    if (IsOpen()) {
        auto stmt = m_db->Prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
        if (stmt && stmt->BindText(1, table)) {
            while (stmt->Step() == SqliteStatement::Row) {
                std::string name = stmt->ColumnText(0);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(tolower(c)); });
                cols.push_back(std::move(name));
            }
        }
    }
    // A missing table is not remembered: it may be created later.
    if (cols.empty()) return nullptr;
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(cols));
    m_tableColumns.emplace(table, shared);
    return shared;
}

int ADODatabase::LastErrorCode() const { return m_lastError; }
std::string ADODatabase::LastErrorMessage() const { return m_lastMessage; }

std::string ADODatabase::LastErrorCause() const {
    if (m_lastError == 0) return {};
    // The engine reports a full disk by its own code, without the system's errno.
    if (SqliteDatabase::IsDiskFull(m_lastError)) return strerror(ENOSPC);
    const int sys = SqliteDatabase::IsWriteFault(m_lastError) ? m_lastSysErrno : 0;
    if (sys != 0) return strerror(sys);
    return m_lastMessage.empty() ? SqliteDatabase::ErrorString(m_lastError) : m_lastMessage;
}

bool ADODatabase::LastErrorIsWriteFault() const { return SqliteDatabase::IsWriteFault(m_lastError); }
