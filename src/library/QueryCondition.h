#pragma once
// A run of " AND ..." conditions of the statement that runs, where every value is a bound
// parameter (texts because they come from outside, numbers so that one compiled statement
// serves all values of a filter shape). The log shows the statement with its values
// (ADODatabase::Describe).
#include <cstdint>
#include <string>
#include <vector>

#include "library/DbValue.h"

class QueryCondition {
public:
    // Kinds of a number condition: 1 "=", 2 ">=", 3 "<", 4 "<>" (others: "=").
    static const char* NumberOperator(int kind);
    // Kinds of the HAVING count of the grouping queries: 1 "=", 2 ">", 3 "<=", others "=".
    static const char* GroupCountOperator(int kind);
    // Kinds of a group-size condition: 2 ">", every other non-zero kind "<=".
    static const char* GroupSizeOperator(int kind);
    // Midnight at the start of that day.
    static DbDateTime Midnight(int year, int month, int day);

    // " AND <column><op>?", no blanks. Nothing for kind 0.
    void AddNumber(const std::string& column, int kind, int64_t value);
    // Kind 1 equal " AND <column> = ?", any other non-zero kind contains " AND <column> LIKE ?"
    // bound to "%text%". Nothing for kind 0 or an empty text. '%' and '_' typed by the user
    // keep their LIKE meaning.
    void AddText(const std::string& column, int kind, const std::string& text);
    // Kind 1 later than ">", any other non-zero kind earlier than "<"; the date stands
    // for midnight at the start of that day. Nothing for kind 0.
    void AddDate(const std::string& column, int kind, int year, int month, int day);
    // Date condition with a given operator (">=", "<"...).
    void AddDateOp(const std::string& column, const char* op, int year, int month, int day);
    void AddDate(const std::string& column, int kind, const DbDateTime& d) { AddDate(column, kind, d.year, d.month, d.day); }
    void AddDateOp(const std::string& column, const char* op, const DbDateTime& d) {
        AddDateOp(column, op, d.year, d.month, d.day);
    }
    // A condition fixed by us, starting with " AND" (no parameters).
    void AddRaw(const std::string& clause);
    void Append(const QueryCondition& other);

    bool Empty() const { return m_sql.empty(); }
    // Starting with " AND" (empty when there is no condition), with "?" for each parameter.
    const std::string& Sql() const { return m_sql; }
    const DbParams& Params() const { return m_params; }

    // " WHERE " + Sql() without its first " AND"; empty when there is no condition.
    std::string WhereSql() const;

private:
    std::string m_sql;
    DbParams m_params;
};

// A whole statement and the values of its placeholders.
struct BoundQuery {
    std::string sql;
    DbParams params;
};
