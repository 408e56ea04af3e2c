#pragma once
// The calendar date-time of library records: eight 16-bit fields, local time.
// All-zero means "no date". Stored in the database as "YYYY-MM-DD HH:MM:SS".
#include <cstdint>
#include <ctime>
#include <string>

struct DbDateTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;

    bool IsZero() const { return year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0; }

    // Current local time.
    static DbDateTime Now();
    // Local calendar form of a time_t; FromTimeT(0) is not zero (it is 1970 in local time).
    static DbDateTime FromTimeT(time_t t);
    // time_t of this local date-time (-1 for a zero date).
    time_t ToTimeT() const;

    // "YYYY-MM-DD HH:MM:SS" (empty text for a zero date).
    std::string ToSqlText() const;
    // Reads "YYYY-MM-DD[ HH:MM[:SS]]" (also with 'T'); false and zero on anything else.
    static bool FromSqlText(const std::string& text, DbDateTime& out);

    bool operator==(const DbDateTime& o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
               second == o.second;
    }
    bool operator!=(const DbDateTime& o) const { return !(*this == o); }
};
