#pragma once
// Numbers read from tag texts: a rating kept as text, a track number or a year cut from a
// file name.
#include <string_view>

// Decimal value of the ASCII digits at the start of the text (after spaces and tabs when
// skipBlanks); 0 when there are none. Clamped to INT_MAX.
int LeadingNumber(std::string_view text, bool skipBlanks = false);
