#pragma once
// Text helpers for fetched pages (all text is UTF-8).
#include <string>
#include <string_view>

// Replaces the character references of HTML ("&amp;", "&eacute;", "&#39;"...) in place, left
// to right and in one pass (a reference that a replacement forms is left alone). Decimal
// references of 1..65533 are decoded; hexadecimal ones, 0 and larger numbers stay as they
// are. Returns the number replaced.
int DecodeHtmlEntities(std::string& text);

// out = the text without its tags ("<" ... ">"), references decoded, trimmed of " \t\n\r".
// A zero character ends the text early.
void HtmlToText(std::string& out, std::string_view html);

// Appends the text form-encoded: ASCII letters and digits as they are, space as "+", every
// other byte as "%XX". Returns 1.
int UrlEncode(std::string& out, std::string_view text);

// Strips the characters of `chars` from both ends of the text.
void TrimChars(std::string& text, std::string_view chars);

// Removes every stretch from `start` to the next `end` (both included); a start without an
// end is kept. Returns the number removed.
int RemoveBetween(std::string& text, std::string_view start, std::string_view end);

// Replaces `what` by `by` left to right, going on after each replacement, at most `limit`
// times (0 = no limit). Returns the number replaced.
int ReplaceAll(std::string& text, std::string_view what, std::string_view by, int limit = 0);
