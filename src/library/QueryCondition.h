#pragma once
// A run of " AND ..." conditions built twice at once: as the readable text the log and
// the tests compare (values written in, apostrophes doubled, dates as #M/d/yyyy#), and as
// the statement that actually runs, where every value is a bound parameter (texts
// because they come from outside, numbers so that one compiled statement serves all
// values of a filter shape).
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
    // "3/7/2008": the date part only, as month/day/year without leading zeros.
    static std::string ShortDate(int year, int month, int day);
    // Midnight at the start of that day.
    static DbDateTime Midnight(int year, int month, int day);
    // Doubles every apostrophe.
    static std::string Quote(const std::string& text);

    // " AND <column><op><value>", no blanks. displayColumn is what the text shows,
    // sqlColumn what the statement uses (they differ only for computed columns).
    void AddNumber(const std::string& displayColumn, const std::string& sqlColumn, int kind, int64_t value);
    void AddNumber(const std::string& column, int kind, int64_t value) { AddNumber(column, column, kind, value); }
    // Kind 1 equal " AND %s = '%s'", any other non-zero kind contains " AND %s Like '%%%s%%'".
    // Nothing for kind 0 or an empty text. '%' and '_' typed by the user keep their
    // LIKE meaning.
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
    // A condition fixed by us, the same in both texts (no parameters).
    void AddRaw(const std::string& clause) { AddRaw(clause, clause); }
    void AddRaw(const std::string& displayClause, const std::string& sqlClause);
    void Append(const QueryCondition& other);

    bool Empty() const { return m_text.empty(); }
    // The readable text, starting with " AND" (empty when there is no condition).
    const std::string& Text() const { return m_text; }
    // The statement form, with "?" for each parameter.
    const std::string& Sql() const { return m_sql; }
    const DbParams& Params() const { return m_params; }

    // " WHERE " + the text without its first " AND"; empty when there is no condition.
    std::string WhereText() const;
    std::string WhereSql() const;

private:
    std::string m_text;
    std::string m_sql;
    DbParams m_params;
};

// A whole statement in the same two forms.
struct BoundQuery {
    std::string text;  // readable, for the log
    std::string sql;   // what runs
    DbParams params;
};
