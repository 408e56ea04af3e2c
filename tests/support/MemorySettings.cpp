/*
 * Implements AppSettings over the values map, keyed by section + "/" + key. Integers are stored as
 * text through to_string, and every write succeeds.
 */
#include "support/MemorySettings.h"

#include <cstdlib>

namespace testsupport {

bool MemorySettings::ReadString(const std::string& section, const std::string& key, std::string& out,
                                const std::string& defaultValue) {
    auto it = values.find(section + "/" + key);
    out = it == values.end() ? defaultValue : it->second;
    // Returns false whenever the result is empty, including when the stored value is empty, even
    // though out was still assigned.
    return !out.empty();
}

bool MemorySettings::ReadInt(const std::string& section, const std::string& key, int& out, int defaultValue) {
    out = defaultValue;
    auto it = values.find(section + "/" + key);
    // Stored empty text counts as absent: out keeps the default and the call reports false.
    if (it == values.end() || it->second.empty()) return false;
    // atoi gives 0 for text that is not a number, so "abc" reads as 0 and the call still reports
    // true.
    out = std::atoi(it->second.c_str());
    return true;
}

bool MemorySettings::WriteInt(const std::string& section, const std::string& key, int value) {
    values[section + "/" + key] = std::to_string(value);
    return true;
}

bool MemorySettings::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    values[section + "/" + key] = value;
    return true;
}

}  // namespace testsupport
