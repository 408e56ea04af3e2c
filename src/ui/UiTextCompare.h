#pragma once
// Case-insensitive comparison of UTF-8 names for the browsers' sorting and typing:
// ASCII is compared byte by byte, other characters by their lower-case code point.
#include <string>
#include <string_view>

// <0, 0, >0 like strcmp.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// The text folded to lower case, in UTF-8: byte order of two keys is the order
// CompareNoCase gives, so a sort can fold each text once.
std::string FoldKey(std::string_view text);
