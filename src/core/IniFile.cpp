#include "core/IniFile.h"
bool IniFile::Load() { m_lines.clear(); return false; }
bool IniFile::Save() const { return false; }
void IniFile::Parse(const std::string&) {}
std::string IniFile::Text() const { return {}; }
bool IniFile::GetValue(const std::string&, const std::string&, std::string&) const { return false; }
bool IniFile::SetValue(const std::string&, const std::string&, const std::string&) { return false; }
bool IniFile::HasSection(const std::string&) const { return false; }
bool IniFile::EqualsNoCase(const std::string& a, const std::string& b) { return a == b; }
IniFile::Line IniFile::ParseLine(const std::string& text) { Line l; l.text = text; return l; }
