#pragma once
// Reading and writing ".lng" language files.
//
// A file is UTF-16 little-endian with the mark FF FE (what the program writes), UTF-8
// (with or without its mark), or else Windows-1252 text. Lines are separated by any run
// of CR and LF. "#" starts a comment, "@KEY=value" is an information line, "N=text" a
// translated text; "\r", "\n" and "\t" in values stand for CR, LF and tab.
#include "appearance/ILanguage.h"

#include <string>
#include <vector>

class LanguageSerialization {
public:
    // Decodes a whole file to UTF-8; false for files of 4 bytes or less.
    static bool Decode(const std::string& bytes, std::string& utf8);
    static std::vector<std::string> SplitLines(const std::string& text);
    static std::string Unescape(const std::string& text);
    static std::string Escape(const std::string& text);

    // Text lines into the language (stops at the first line without "=").
    static void GetLanguageStrings(const std::vector<std::string>& lines, ILanguage& language);
    // Information lines into the info.
    static void GetLanguageInfo(const std::vector<std::string>& lines, LanguageInfo& info);

    // Reads a file into the language (cleared first). With headerOnly only the info is
    // read. The file needs read access only.
    static bool LoadLanguageFile(const std::string& path, ILanguage& language, bool headerOnly);

    // The template text (UTF-8): instructions, the information lines of the included
    // language (empty values without one) and, per built-in text, a commented reference
    // line plus the included translation when it has one.
    static std::string BuildTemplate(ILanguage* included);
    // Writes UTF-8 text as UTF-16LE with the byte-order mark, through a temporary file.
    static bool WriteUtf16File(const std::string& path, const std::string& utf8);
};
