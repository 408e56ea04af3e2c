/*
 * Carries one value of any column type; `type` says which member holds it, and each constructor
 * sets it from the C++ type of its argument, so DbParams can be written as a list of plain values.
 */
#pragma once
// A typed value crossing the connection layer (bound parameters, column values).
#include <cstdint>
#include <string>
#include <vector>

#include "library/DbDateTime.h"

struct DbValue {
    // Empty is the default state, separate from Null, which MakeNull and a zero date produce.
    enum Type { Empty = 0, Null, Integer, Float, Date, Text, Blob };

    Type type = Empty;
    int64_t i = 0;
    double f = 0.0;
    DbDateTime d;
    std::string s;
    std::vector<uint8_t> blob;

    DbValue() = default;
    DbValue(int v) : type(Integer), i(v) {}
    DbValue(unsigned int v) : type(Integer), i(v) {}
    DbValue(long v) : type(Integer), i(v) {}
    DbValue(long long v) : type(Integer), i(v) {}
    DbValue(short v) : type(Integer), i(v) {}
    DbValue(double v) : type(Float), f(v) {}
    // A zero date becomes Null while keeping its fields, so "no date" reaches the database as
    // NULL.
    DbValue(const DbDateTime& v) : type(v.IsZero() ? Null : Date), d(v) {}
    DbValue(const std::string& v) : type(Text), s(v) {}
    DbValue(std::string&& v) : type(Text), s(std::move(v)) {}
    DbValue(const char* v) : type(Text), s(v ? v : "") {}
    DbValue(std::vector<uint8_t> v) : type(Blob), blob(std::move(v)) {}

    static DbValue MakeNull() {
        DbValue v;
        v.type = Null;
        return v;
    }
};

// Values bound to the "?" placeholders of a statement, in order.
using DbParams = std::vector<DbValue>;
