/*
 * Rewrites statement text for SQLite in two layers: Translate walks the statement, copies each
 * quoted literal or identifier unchanged, and passes each stretch of code between quotes to
 * TranslateCode. TranslateCode rewrites brackets and date literals and, for CREATE TABLE
 * statements only, column definitions through regexes. StartsWithWords classifies the statement
 * and DateLiteral checks and reformats a '#'-delimited date. Because code is translated one
 * stretch at a time, a bracket, a '#' pair or a regex match never spans a quoted piece.
 */
#include "library/JetSqlTranslator.h"

#include <cctype>
#include <cstdio>
#include <regex>

namespace {

// `words` must be upper case: "  create   table x" matches "CREATE TABLE", while "CREATE TABLES"
// does not, because a non-alphanumeric character or the end must follow the words.
bool StartsWithWords(const std::string& sql, const char* words) {
    // Case-insensitive prefix match after leading blanks, blanks between words collapsed.
    size_t i = 0;
    while (i < sql.size() && isspace(static_cast<unsigned char>(sql[i]))) ++i;
    for (const char* w = words; *w; ++w) {
        if (*w == ' ') {
            if (i >= sql.size() || !isspace(static_cast<unsigned char>(sql[i]))) return false;
            while (i < sql.size() && isspace(static_cast<unsigned char>(sql[i]))) ++i;
            continue;
        }
        if (i >= sql.size() || toupper(static_cast<unsigned char>(sql[i])) != *w) return false;
        ++i;
    }
    return i >= sql.size() || !isalnum(static_cast<unsigned char>(sql[i]));
}

// #M/d/yyyy# or #M/d/yyyy H:mm[:ss]# -> 'yyyy-MM-dd HH:MM:SS'; false when not a date.
bool DateLiteral(const std::string& body, std::string& out) {
    int mo = 0, d = 0, y = 0, h = 0, mi = 0, s = 0;
    char tail[8] = {0};
    // The space in the format matches any blanks, and `tail` catches text after the seconds:
    // "3/7/2008 21:05" gives n = 5 with seconds 0, then "'2008-03-07 21:05:00'".
    int n = sscanf(body.c_str(), "%d/%d/%d %d:%d:%d%7s", &mo, &d, &y, &h, &mi, &s, tail);
    // n >= 3 makes month, day and year required while the time stays optional.
    if (n < 3 || tail[0] != 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || y < 0 || y > 9999) return false;
    // sscanf accepts "3/7/2008x" with n = 3 and an empty tail, so this character check is what
    // rejects such text.
    for (char c : body)
        if (!(isdigit(static_cast<unsigned char>(c)) || c == '/' || c == ':' || c == ' ')) return false;
    char buf[40];
    snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", y, mo, d, h, mi, s);
    out = buf;
    return true;
}

std::string TranslateCode(const std::string& code, bool createTable) {
    // Brackets and date literals, character by character.
    std::string out;
    out.reserve(code.size() + 16);
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '[') {
            // An unclosed '[' falls through and is copied as an ordinary character.
            size_t close = code.find(']', i + 1);
            if (close != std::string::npos) {
                std::string inner = code.substr(i + 1, close - i - 1);
                size_t dot = inner.find('.');
                // Only the first dot splits: "[Tracks.Name]" becomes "Tracks"."Name" in double
                // quotes, and "[Name]" becomes "Name".
                if (dot != std::string::npos)
                    out += "\"" + inner.substr(0, dot) + "\".\"" + inner.substr(dot + 1) + "\"";
                else
                    out += "\"" + inner + "\"";
                i = close;
                continue;
            }
        } else if (c == '#') {
            size_t close = code.find('#', i + 1);
            std::string lit;
            // A '#' that does not open a valid date is copied as is and scanning resumes right
            // after it, so its closing '#' may start a later literal.
            if (close != std::string::npos && DateLiteral(code.substr(i + 1, close - i - 1), lit)) {
                out += lit;
                i = close;
                continue;
            }
        }
        out += c;
    }
    static const std::regex counter(R"(\bCOUNTER\s+PRIMARY\s+KEY\b)", std::regex::icase);
    static const std::regex withComp(R"(\s+WITH\s+COMP\b)", std::regex::icase);
    static const std::regex nameCol(R"(([(,]\s*)(Name\s+(varchar|TEXT)\s*\(\s*\d+\s*\)))", std::regex::icase);
    if (createTable) {
        out = std::regex_replace(out, counter, "INTEGER PRIMARY KEY AUTOINCREMENT");
        out = std::regex_replace(out, withComp, "");
        // ", Name varchar(255)" becomes ", Name varchar(255) COLLATE NOCASE"; requiring "(" or ","
        // before it keeps columns merely ending in "Name" from matching.
        out = std::regex_replace(out, nameCol, "$1$2 COLLATE NOCASE");
    }
    return out;
}

}  // namespace

std::string JetSqlTranslator::Translate(const std::string& sql) {
    if (StartsWithWords(sql, "ALTER TABLE")) {
        static const std::regex alterColumn(R"(^\s*ALTER\s+TABLE\s+\S+\s+ALTER\s+COLUMN\b)", std::regex::icase);
        // The whole statement is dropped; any other ALTER TABLE is translated normally.
        if (std::regex_search(sql, alterColumn)) return std::string();
    }
    bool createTable = StartsWithWords(sql, "CREATE TABLE");
    std::string out;
    out.reserve(sql.size() + 32);
    std::string code;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted literal or identifier goes through unchanged ('' and "" stay inside).
            out += TranslateCode(code, createTable);
            code.clear();
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote and stays inside the literal.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote runs to the end of the text and is copied whole.
            size_t end = j < sql.size() ? j + 1 : sql.size();
            out.append(sql, i, end - i);
            i = end - 1;
            continue;
        }
        code += c;
    }
    // The code after the last quote still has to be translated.
    out += TranslateCode(code, createTable);
    return out;
}
