#pragma once
// A settings store in memory, for the tests of what reads and writes settings: each value
// stands under "Section/Key" as text, the way the settings file would keep it.
#include <map>
#include <string>

#include "core/AppSettings.h"

namespace testsupport {

class MemorySettings : public AppSettings {
public:
    bool Open(const std::string&) override { return true; }
    bool Save() override { return true; }
    bool ReadString(const std::string& section, const std::string& key, std::string& out,
                    const std::string& defaultValue) override;
    bool ReadInt(const std::string& section, const std::string& key, int& out, int defaultValue) override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;

    std::map<std::string, std::string> values;  // "Section/Key" -> text
};

}  // namespace testsupport
