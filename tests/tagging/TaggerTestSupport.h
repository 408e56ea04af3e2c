#pragma once
// Generated media files shared by the tagging tests, and the second opinion of mutagen.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/taglib/TagInfo.h"

namespace taggingtest {

// A 3-second tone in each format, made once per test program; empty path when the tools
// cannot make that format (mpc needs mpcenc).
const std::string& Fixture(const std::string& extension);
// Copies a fixture to a new path (tests change their copies only).
bool CopyFile(const std::string& from, const std::string& to);
// Tags of the file as mutagen reads them; null when mutagen is missing.
nlohmann::json MutagenRead(const std::string& path);
// Adds a "POPM" frame with mutagen (ID3v2.3).
bool MutagenAddPopm(const std::string& path, const std::string& owner, int rating, int count);

// Every field this program writes, with texts beyond ASCII (4-byte characters too).
TagInfo FullRecord();
// Expects the texts, year and track number of `in` (not lyrics nor rating) in `out`, as our
// reader read them, and in `m`, as mutagen read them.
void ExpectCommonFields(const TagInfo& out, const TagInfo& in);
void ExpectCommonFields(const nlohmann::json& m, const TagInfo& in);

}  // namespace taggingtest
