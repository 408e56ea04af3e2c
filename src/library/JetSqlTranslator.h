#pragma once
// Turns the few pieces of the store's statement texts that SQLite does not speak
// into SQLite: #M/d/yyyy# date literals, [Table.Column] brackets, COUNTER keys,
// WITH COMP, case-folding names in CREATE TABLE, ALTER COLUMN (dropped).
// Quoted literals ('...') are copied untouched.
#include <string>

class JetSqlTranslator {
public:
    // The SQLite text; empty when the statement is one SQLite has no need of
    // (ALTER TABLE ... ALTER COLUMN, whose only effect was a text size).
    static std::string Translate(const std::string& sql);
};
