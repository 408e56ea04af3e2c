#pragma once
// Loudness-gain tags written and read by mutagen (tests/support/gain_tags.py), a second
// opinion that shares no code with the program's tagger.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

// Writes NAME=VALUE pairs, each NAME spelled as the container keeps it.
bool GainTagsWrite(const std::string& path, const std::vector<std::string>& pairs);
// {"kind": "id3"|"xiph"|"ape"|"mp4"|"asf", "tags": {name: text}}; null on failure.
nlohmann::json GainTagsDump(const std::string& path);

}  // namespace testsupport
