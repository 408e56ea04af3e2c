/*
 * Builds a run of " AND ..." conditions in m_sql and, in step, the values of its "?" placeholders
 * in m_params; each Add method appends one placeholder and its value together, so the n-th "?"
 * matches the n-th value. Filter kind numbers choose the operator through the static tables, and
 * WhereSql turns the run into a WHERE clause.
 */
#include "library/QueryCondition.h"

const char* QueryCondition::NumberOperator(int kind) {
    switch (kind) {
    case 2: return ">=";
    case 3: return "<";
    case 4: return "<>";
    // Kind 1 and any unknown kind fall to "=".
    default: return "=";
    }
}

const char* QueryCondition::GroupCountOperator(int kind) {
    switch (kind) {
    case 2: return ">";
    case 3: return "<=";
    default: return "=";
    }
}

// Unlike the other tables, kind 1 here gives "<=".
const char* QueryCondition::GroupSizeOperator(int kind) { return kind == 2 ? ">" : "<="; }

DbDateTime QueryCondition::Midnight(int year, int month, int day) {
    DbDateTime d;
    d.year = static_cast<uint16_t>(year);
    d.month = static_cast<uint16_t>(month);
    d.day = static_cast<uint16_t>(day);
    // Time fields and dayOfWeek stay zero; Midnight(0,0,0) is a zero date, which DbValue binds as
    // NULL.
    return d;
}

void QueryCondition::AddNumber(const std::string& column, int kind, int64_t value) {
    if (kind == 0) return;
    // Bound as well, so one compiled statement serves every value of a filter shape.
    m_sql += " AND " + column + NumberOperator(kind) + "?";
    m_params.emplace_back(DbValue(static_cast<long long>(value)));
}

void QueryCondition::AddText(const std::string& column, int kind, const std::string& text) {
    if (kind == 0 || text.empty()) return;
    if (kind == 1) {
        m_sql += " AND " + column + " = ?";
        m_params.emplace_back(DbValue(text));
    } else {
        m_sql += " AND " + column + " LIKE ?";
        // AddText("title", 2, "Rock") binds "%Rock%".
        m_params.emplace_back(DbValue("%" + text + "%"));
    }
}

void QueryCondition::AddDate(const std::string& column, int kind, int year, int month, int day) {
    if (kind == 0) return;
    AddDateOp(column, kind == 1 ? ">" : "<", year, month, day);
}

void QueryCondition::AddDateOp(const std::string& column, const char* op, int year, int month, int day) {
    m_sql += " AND " + column + op + "?";
    m_params.emplace_back(Midnight(year, month, day));
}

void QueryCondition::AddRaw(const std::string& clause) { m_sql += clause; }

void QueryCondition::Append(const QueryCondition& other) {
    m_sql += other.m_sql;
    // Both lists are appended in the same order, so placeholders and values stay matched.
    m_params.insert(m_params.end(), other.m_params.begin(), other.m_params.end());
}

std::string QueryCondition::WhereSql() const {
    // Cuts the leading " AND" but keeps its following blank: " AND a=?" gives " WHERE  a=?". This
    // relies on every clause, AddRaw's included, starting with " AND".
    return m_sql.size() > 4 ? " WHERE " + m_sql.substr(4) : std::string();
}
