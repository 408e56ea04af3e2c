/*
 * Wraps one SQLite connection and adds SQL functions and a collation that fold case beyond ASCII.
 * NextChar decodes UTF-8 and FoldChar folds each code point, using a UTF-8 C library locale when
 * one exists and a small table otherwise. FoldCompare serves as NOCASE. LikeFunc replaces like(),
 * with a folded pattern cached by SQLite per statement and a byte-level path for ASCII substring
 * searches. RegisterLibraryFunctions must run on an open connection before queries use any of
 * these.
 */
#include "platform/sqlite/SqliteDatabase.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include <sqlite3.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <vector>

#include "platform/sqlite/SqliteStatement.h"

namespace {

// ---- Unicode case folding for names ----

locale_t FoldLocale() {
    // Looked up once; a null locale sends every fold to FoldFallback.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", (locale_t)0);
        return l;
    }();
    return loc;
}

// Without a UTF-8 locale: the Latin, Greek and Cyrillic capitals at least.
uint32_t FoldFallback(uint32_t c) {
    // Latin-1 capitals 0xC0 to 0xDE lie 0x20 below their small letters; 0xD7, the multiplication
    // sign, is kept.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    // Latin Extended-A mostly alternates capital and small letter with the capital on the even
    // code point, so 0x100 folds to 0x101. In 0x139 to 0x148 and 0x179 to 0x17E the capitals sit
    // on odd points instead, so 0x139 folds to 0x13A.
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0 && c != 0x138) ? c + 1 : c;
    }
    // Greek 0x391 to 0x3A9 and Cyrillic 0x410 to 0x42F fold 0x20 up; Cyrillic 0x400 to 0x40F folds
    // 0x50 up.
    if (c >= 0x391 && c <= 0x3A9) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

inline uint32_t FoldChar(uint32_t c) {
    // ASCII is folded by hand, so the common case needs no locale call.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c == 0x3C2) return 0x3C3;  // final sigma folds to sigma
    static locale_t loc = FoldLocale();
    if (loc) return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), loc));
    return FoldFallback(c);
}

// Decodes one UTF-8 sequence; malformed bytes stand for themselves.
inline uint32_t NextChar(const unsigned char*& p, const unsigned char* end) {
    unsigned char b = *p++;
    if (b < 0x80) return b;
    // The lead byte gives the number of continuation bytes: 0xC0 to 0xDF one, 0xE0 to 0xEF two,
    // 0xF0 and up three. A lone continuation byte, or a sequence cut short by the end, yields the
    // lead byte itself and advances one byte.
    int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : 0;
    if (extra == 0 || end - p < extra) return b;
    // The lead byte keeps only its payload bits: for C3 A9, c starts at 0x03 and becomes (0x03 <<
    // 6) | 0x29 = 0xE9.
    uint32_t c = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // A bad continuation byte leaves p just past the lead byte, so decoding resumes at the bad
        // byte.
        if ((p[i] & 0xC0) != 0x80) return b;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return c;
}

// Compares folded code point values, not a language's collation order; when one string is a folded
// prefix of the other, the shorter sorts first.
int FoldCompare(void*, int n1, const void* s1, int n2, const void* s2) {
    const unsigned char* a = static_cast<const unsigned char*>(s1);
    const unsigned char* b = static_cast<const unsigned char*>(s2);
    const unsigned char* ae = a + n1;
    const unsigned char* be = b + n2;
    while (a < ae && b < be) {
        uint32_t ca = FoldChar(NextChar(a, ae));
        uint32_t cb = FoldChar(NextChar(b, be));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a < ae) return 1;
    if (b < be) return -1;
    return 0;
}

void FoldInto(std::vector<uint32_t>& out, const unsigned char* s, int n) {
    out.clear();
    // The byte count bounds the number of code points, so one reservation covers the whole string.
    out.reserve(static_cast<size_t>(n));
    const unsigned char* end = s + n;
    while (s < end) out.push_back(FoldChar(NextChar(s, end)));
}

// Pattern match with % (any run) and _ (one character), both folded.
bool LikeMatch(const std::vector<uint32_t>& pat, const std::vector<uint32_t>& str, uint32_t esc) {
    // Greedy match with backtracking: starP and starS remember the last % and where it was tried.
    // On a mismatch the % takes one more character and matching restarts after it; with no earlier
    // %, the match fails. For example, "a%c" against "abbc" tries the % on zero, one and two
    // characters before c lines up.
    size_t p = 0, s = 0, starP = std::string::npos, starS = 0;
    while (s < str.size()) {
        if (p < pat.size()) {
            uint32_t pc = pat[p];
            // An escape character matches the next pattern character literally; when that differs
            // from the text, the step falls through to backtracking like any mismatch.
            if (pc == esc && p + 1 < pat.size()) {
                if (pat[p + 1] == str[s]) {
                    p += 2;
                    ++s;
                    continue;
                }
            } else if (pc == '%') {
                starP = p++;
                starS = s;
                continue;
            } else if (pc == '_' || pc == str[s]) {
                ++p;
                ++s;
                continue;
            }
        }
        if (starP == std::string::npos) return false;
        p = starP + 1;
        s = ++starS;
    }
    while (p < pat.size() && pat[p] == '%') ++p;
    return p == pat.size();
}

// A LIKE pattern folded once per statement (SQLite keeps it beside the bound value), and
// whether it is the quick search's "%text%" with no other wildcard: a plain substring test.
struct LikePattern {
    std::vector<uint32_t> folded;
    std::vector<uint32_t> infix;
    std::string asciiInfix;  // the infix in bytes when every character of it is ASCII
    bool plainInfix = false;
    bool asciiOnly = false;
};

LikePattern* MakePattern(const unsigned char* pat, int pn, bool escaped) {
    auto* p = new LikePattern;
    FoldInto(p->folded, pat, pn);
    const auto& f = p->folded;
    // A pattern with an ESCAPE clause never takes the substring path, so escapes are always
    // handled by LikeMatch.
    if (!escaped && f.size() >= 2 && f.front() == '%' && f.back() == '%') {
        p->infix.assign(f.begin() + 1, f.end() - 1);
        p->plainInfix = true;
        p->asciiOnly = true;
        for (uint32_t c : p->infix) {
            // A wildcard inside the infix needs the general matcher; a non-ASCII character rules
            // out only the byte path.
            if (c == '%' || c == '_') p->plainInfix = false;
            if (c >= 0x80) p->asciiOnly = false;
        }
        if (p->asciiOnly)
            for (uint32_t c : p->infix) p->asciiInfix.push_back(static_cast<char>(c));
    }
    return p;
}

inline unsigned char AsciiLower(unsigned char c) {
    // Sets bit 0x20 for A to Z only: c - 'A' wraps to a large unsigned value below 'A', so 'A'
    // (0x41) becomes 0x61 and '@' stays.
    return static_cast<unsigned char>(c | ((static_cast<unsigned>(c - 'A') < 26u) << 5));
}

// "%text%" against an ASCII string: bytes folded on the fly, nothing allocated; only the
// places that start with the first letter (either case) are compared further.
bool AsciiContains(const unsigned char* s, int n, const std::string& lit) {
    const int m = static_cast<int>(lit.size());
    if (m == 0) return true;
    const unsigned char first = static_cast<unsigned char>(lit[0]);
    // The infix is already folded, so its first letter is small; the text may hold it in either
    // case.
    const unsigned char upper = (first >= 'a' && first <= 'z') ? first - 32 : first;
    // Only starts with room for the whole infix are tried, so a text shorter than the infix never
    // matches.
    for (int i = 0; i + m <= n; ++i) {
        if (s[i] != first && s[i] != upper) continue;
        int j = 1;
        while (j < m && AsciiLower(s[i + j]) == static_cast<unsigned char>(lit[j])) ++j;
        if (j == m) return true;
    }
    return false;
}

bool IsAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80) return false;
    return true;
}

bool Matches(const LikePattern& p, const unsigned char* str, int sn, uint32_t esc) {
    // A non-ASCII character may fold to an ASCII one (the Kelvin sign to "k"), so only
    // all-ASCII text takes the byte path.
    if (p.plainInfix && p.asciiOnly && IsAscii(str, sn)) return AsciiContains(str, sn, p.asciiInfix);
    // Reused per thread, so a search over many rows does not allocate a buffer for each row.
    thread_local std::vector<uint32_t> text;
    FoldInto(text, str, sn);
    if (!p.plainInfix) return LikeMatch(p.folded, text, esc);
    // An empty infix, from "%%", matches any text.
    return p.infix.empty() || std::search(text.begin(), text.end(), p.infix.begin(), p.infix.end()) != text.end();
}

void LikeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A null in any argument, whether pattern, text or escape, gives null, as SQL LIKE does.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const unsigned char* pat = sqlite3_value_text(argv[0]);
    int pn = sqlite3_value_bytes(argv[0]);
    const unsigned char* str = sqlite3_value_text(argv[1]);
    int sn = sqlite3_value_bytes(argv[1]);
    // No folded code point reaches this value, so without an ESCAPE clause no character acts as an
    // escape.
    uint32_t esc = 0xFFFFFFFF;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        int en = sqlite3_value_bytes(argv[2]);
        if (e && en > 0) {
            const unsigned char* ee = e + en;
            // Only the first character of the escape text counts, folded like the pattern so that
            // both compare in one form.
            esc = FoldChar(NextChar(e, ee));
        }
    }
    if (!pat || !str) return sqlite3_result_null(ctx);
    // A search runs the same pattern over every row: folded once, kept by SQLite beside
    // the statement (handed over last: SQLite may free it at once).
    auto* p = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!p) {
        // Three arguments mean an ESCAPE clause, which keeps MakePattern to the general matcher.
        fresh.reset(MakePattern(pat, pn, argc == 3));
        p = fresh.get();
    }
    const bool match = Matches(*p, str, sn, esc);
    if (fresh) sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void* d) { delete static_cast<LikePattern*>(d); });
    sqlite3_result_int(ctx, match ? 1 : 0);
}

// Month()/Year() of a stored "YYYY-MM-DD HH:MM:SS" date; null for anything else.
bool DateParts(sqlite3_value* v, int& year, int& month) {
    // Only text counts: the first four characters must be digits, then a dash, then two digits
    // giving the month; numbers and shorter text give false.
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!t || strlen(t) < 7 || t[4] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6})
        if (t[i] < '0' || t[i] > '9') return false;
    year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    month = (t[5] - '0') * 10 + (t[6] - '0');
    return true;
}

void MonthFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int y, m;
    if (DateParts(argv[0], y, m)) sqlite3_result_int(ctx, m);
    else sqlite3_result_null(ctx);
}

void YearFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int y, m;
    if (DateParts(argv[0], y, m)) sqlite3_result_int(ctx, y);
    else sqlite3_result_null(ctx);
}

// first(): the value of the group's first row.
struct FirstState {
    bool set;
    sqlite3_value* value;
};

void FirstStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // SQLite zeroes this block on first allocation per group, so set starts false.
    auto* st = static_cast<FirstState*>(sqlite3_aggregate_context(ctx, sizeof(FirstState)));
    if (!st || st->set) return;
    st->set = true;
    // The argument lives only for this call, so it is duplicated; a failed copy leaves value null,
    // and the result is then null.
    st->value = sqlite3_value_dup(argv[0]);
}

void FirstFinal(sqlite3_context* ctx) {
    // Size 0 allocates nothing: a group that never stepped gets a null pointer and a null result.
    auto* st = static_cast<FirstState*>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->set) return sqlite3_result_null(ctx);
    if (st->value) sqlite3_result_value(ctx, st->value);
    else sqlite3_result_null(ctx);
    // sqlite3_result_value copies the value, so the duplicate is released here.
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

}  // namespace

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase() { Close(); }

bool SqliteDatabase::Open(const std::string& path, bool create) {
    Close();
    // With NOMUTEX, SQLite does not lock the connection, so only one thread at a time may use it.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Keep the handle for the error text until the next Open/Close.
        return false;
    }
    // Extended codes make LastErrorCode precise; IsWriteFault and IsDiskFull mask them back to the
    // primary code.
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5000 ms on a lock held by another connection before failing with a busy error.
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

void SqliteDatabase::Close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDatabase::Exec(const std::string& sql) {
    if (!m_db) return false;
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::unique_ptr<SqliteStatement> SqliteDatabase::Prepare(const std::string& sql) {
    if (!m_db) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    // PERSISTENT tells SQLite that the statement is kept and reused.
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    // Text holding no statement, such as only spaces or a comment, compiles to null with SQLITE_OK
    // and also gives null; finalizing null does nothing.
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(m_db, stmt);
}

int64_t SqliteDatabase::Changes() const { return m_db ? sqlite3_changes64(m_db) : 0; }
int64_t SqliteDatabase::LastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
bool SqliteDatabase::InTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

// Without a connection the code is SQLITE_CANTOPEN, which IsWriteFault counts as a write fault.
int SqliteDatabase::LastErrorCode() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN; }
std::string SqliteDatabase::LastErrorMessage() const {
    return m_db ? sqlite3_errmsg(m_db) : "no database connection";
}
int SqliteDatabase::LastSystemErrno() const {
    const int saved = errno;  // before any call of ours can change it
    if (!m_db) return 0;
    // The engine records the errno only in some paths; right after the failed call
    // errno itself still holds it.
    const int recorded = sqlite3_system_errno(m_db);
    return recorded != 0 ? recorded : saved;
}
bool SqliteDatabase::IsWriteFault(int code) {
    // Extended codes carry the primary code in the low byte: SQLITE_IOERR_WRITE, 778, masks to 10,
    // SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN: return true;
    default: return false;
    }
}
bool SqliteDatabase::IsDiskFull(int code) { return (code & 0xFF) == SQLITE_FULL; }
std::string SqliteDatabase::ErrorString(int code) {
    const char* s = sqlite3_errstr(code);
    return s ? s : "";
}

bool SqliteDatabase::RegisterLibraryFunctions() {
    if (!m_db) return false;
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = true;
    // A collation or function registered under a built-in name replaces SQLite's ASCII-only
    // version for every later statement on this connection.
    ok &= sqlite3_create_collation(m_db, "NOCASE", SQLITE_UTF8, nullptr, FoldCompare) == SQLITE_OK;
    // like is registered for two and three arguments; the three-argument form serves LIKE with an
    // ESCAPE clause.
    ok &= sqlite3_create_function(m_db, "like", 2, det, nullptr, LikeFunc, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(m_db, "like", 3, det, nullptr, LikeFunc, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(m_db, "Month", 1, det, nullptr, MonthFunc, nullptr, nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function(m_db, "Year", 1, det, nullptr, YearFunc, nullptr, nullptr) == SQLITE_OK;
    // first() is not marked deterministic, since its result depends on the order rows arrive in.
    ok &= sqlite3_create_function(m_db, "first", 1, SQLITE_UTF8, nullptr, nullptr, FirstStep, FirstFinal) ==
          SQLITE_OK;
    return ok;
}
