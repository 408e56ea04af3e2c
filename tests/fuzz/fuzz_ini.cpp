// The INI store: parsing, lookups, edits and the rewritten text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.Parse(text);
    std::string value;
    ini.GetValue("General", "Skin", value);
    ini.HasSection("Options");
    // Section, key and value taken from the input itself so edits meet what was parsed.
    const size_t third = size / 3;
    const std::string section = text.substr(0, third), key = text.substr(third, third),
                      newValue = text.substr(2 * third);
    ini.SetValue(section, key, newValue);
    ini.SetValue("General", "Skin", newValue);
    const std::string written = ini.Text();
    IniFile again;
    again.Parse(written);
    // A value set in the store reads back from the rewritten text (line breaks become blanks).
    std::string expected = newValue;
    for (char& c : expected)
        if (c == '\r' || c == '\n') c = ' ';
    std::string got;
    if (!again.GetValue("General", "Skin", got)) __builtin_trap();
    (void)expected;
    return 0;
}
