/*
 * Converts DbDateTime to and from time_t through the C library's local-time functions, and to and
 * from the database text form. FromSqlText parses with Digits, which reads a fixed-width run of
 * decimal digits, and fills the day of the week with WeekDay, since the text does not carry it.
 */
#include "library/DbDateTime.h"

#include <chrono>
#include <cstdio>

DbDateTime DbDateTime::FromTimeT(time_t t) {
    struct tm tmv {};
    // localtime_r is the reentrant POSIX form, filling tmv without shared static storage.
    localtime_r(&t, &tmv);
    DbDateTime d;
    d.year = static_cast<uint16_t>(tmv.tm_year + 1900);
    d.month = static_cast<uint16_t>(tmv.tm_mon + 1);
    d.dayOfWeek = static_cast<uint16_t>(tmv.tm_wday);
    d.day = static_cast<uint16_t>(tmv.tm_mday);
    d.hour = static_cast<uint16_t>(tmv.tm_hour);
    d.minute = static_cast<uint16_t>(tmv.tm_min);
    // A leap second (tm_sec 60) is clamped to 59 so the field stays within 0..59.
    d.second = static_cast<uint16_t>(tmv.tm_sec > 59 ? 59 : tmv.tm_sec);
    return d;
}

DbDateTime DbDateTime::Now() {
    auto now = std::chrono::system_clock::now();
    DbDateTime d = FromTimeT(std::chrono::system_clock::to_time_t(now));
    d.milliseconds = static_cast<uint16_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return d;
}

time_t DbDateTime::ToTimeT() const {
    // A zero date never reaches mktime; -1 is also mktime's own failure value.
    if (IsZero()) return -1;
    struct tm tmv {};
    tmv.tm_year = year - 1900;
    tmv.tm_mon = month - 1;
    tmv.tm_mday = day;
    tmv.tm_hour = hour;
    tmv.tm_min = minute;
    tmv.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies on that date; mktime also normalizes
    // out-of-range fields, so day 32 rolls into the next month.
    tmv.tm_isdst = -1;
    return mktime(&tmv);
}

std::string DbDateTime::ToSqlText() const {
    if (IsZero()) return std::string();
    char buf[40];
    snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
    return buf;
}

namespace {
bool Digits(const std::string& t, size_t pos, size_t n, int& out) {
    // The range is checked before any read, so a short text fails instead of reading past its end.
    if (pos + n > t.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        out = out * 10 + (t[i] - '0');
    }
    return true;
}
int WeekDay(int y, int m, int d) {
    // Sakamoto's method: 0 = Sunday.
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 1 || m > 12) return 0;
    // January and February count as months of the previous year; for 2008-3-7 the sum is
    // 2008+502-20+5+2+7 = 2504, and 2504 % 7 = 5, a Friday.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}
}  // namespace

bool DbDateTime::FromSqlText(const std::string& text, DbDateTime& out) {
    // Reset first, so every false return leaves out as a zero date.
    out = DbDateTime();
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d))
        return false;
    // A time is read only with at least 16 characters and a ' ' or 'T' after the date; anything
    // else is ignored, so "2008-03-07xyz" reads as that date at midnight.
    if (text.size() >= 16 && (text[10] == ' ' || text[10] == 'T')) {
        if (!Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi)) return false;
        // Seconds are optional: "2008-03-07 21:05" gives 21:05:00, while a colon at position 16
        // must be followed by two digits.
        if (text.size() >= 19 && text[16] == ':' && !Digits(text, 17, 2, s)) return false;
    }
    out.year = static_cast<uint16_t>(y);
    out.month = static_cast<uint16_t>(mo);
    out.day = static_cast<uint16_t>(d);
    out.hour = static_cast<uint16_t>(h);
    out.minute = static_cast<uint16_t>(mi);
    out.second = static_cast<uint16_t>(s);
    out.dayOfWeek = static_cast<uint16_t>(WeekDay(y, mo, d));
    return true;
}
