#pragma once
// The settings store seen by the rest of the program: sections of keys with text or
// integer values. Section and key names compare case-insensitively.
#include <string>

class AppSettings {
public:
    virtual ~AppSettings() = default;
    // Remembers the file to use (empty: the default settings file). Reads nothing yet.
    virtual bool Open(const std::string& path) = 0;
    // Every write already reached the file; kept for callers that flush at the end.
    virtual bool Save() = 0;
    // out = stored value, or the default when the key is missing (cut to 999
    // characters). True when the result is not empty.
    virtual bool ReadString(const std::string& section, const std::string& key, std::string& out,
                            const std::string& defaultValue) = 0;
    // out = default; false (and out left alone) when the key is missing or empty; else the
    // decimal value of the text (no digits reads as 0) and true.
    virtual bool ReadInt(const std::string& section, const std::string& key, int& out, int defaultValue) = 0;
    virtual bool WriteInt(const std::string& section, const std::string& key, int value) = 0;
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
};
