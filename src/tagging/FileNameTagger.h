#pragma once
// Artist, album, title, track number and year from the file's path (FileNameParser).
#include "tagging/FileTagger.h"

class FileNameParser;

class FileNameTagger : public FileTagger {
public:
    // Automatic pattern list.
    unsigned int Read(const std::string& path, TagInfo& info) override;
    // With the user's pattern (empty: the automatic list). Copies the five fields only
    // after a successful parse; returns the bits of the non-empty texts and positive numbers.
    unsigned int Read(const std::string& path, TagInfo& info, const std::string& pattern);
    // Copies the five fields of a successful parse into info; returns their bits.
    static unsigned int CopyParsed(const FileNameParser& parser, TagInfo& info);
    unsigned int Write(const std::string&, const TagInfo&) override { return 0; }
    void SetOption(int, int) override {}
};
