/*
 * Parses the leading ASCII digits of a tag text into an int and stops at the first other
 * character; "12/15" gives 12.
 */
#include "platform/taglib/TagNumber.h"

#include <climits>

int LeadingNumber(std::string_view text, bool skipBlanks) {
    size_t i = 0;
    while (skipBlanks && i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}
