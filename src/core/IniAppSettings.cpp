#include "core/IniAppSettings.h"
bool IniAppSettings::Open(const std::string& path) { m_path = path; return true; }
bool IniAppSettings::Save() { return true; }
bool IniAppSettings::ReadString(const std::string&, const std::string&, std::string& out, const std::string& def) { out = def; return !out.empty(); }
bool IniAppSettings::ReadInt(const std::string&, const std::string&, int& out, int def) { out = def; return false; }
bool IniAppSettings::WriteInt(const std::string&, const std::string&, int) { return false; }
bool IniAppSettings::WriteString(const std::string&, const std::string&, const std::string&) { return false; }
int IniAppSettings::ParseInt(const std::string&) { return 0; }
