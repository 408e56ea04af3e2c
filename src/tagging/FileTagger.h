#pragma once
// The common interface of every tag reader and writer.
#include <string>

#include "platform/taglib/TagInfo.h"

class FileTagger {
public:
    virtual ~FileTagger() = default;
    // Fills info from the file; returns the mask of the fields found (0: nothing).
    // Does not store the mask in info.ValidFields: callers copy it there themselves.
    virtual unsigned int Read(const std::string& path, TagInfo& info) = 0;
    // Writes the fields whose bits are set in info.ValidFields (only TIF_WritableMask
    // counts); returns the mask of the fields written, 0 on failure.
    virtual unsigned int Write(const std::string& path, const TagInfo& info) = 0;
    // Answered 0 by every tagger; kept so the operations stay in their usual order.
    virtual int GetIntInfo(int /*what*/) { return 0; }
    // Option 0 is the read depth (0-100); other options are ignored.
    virtual void SetOption(int option, int value) = 0;
    // -1 for every tagger.
    virtual int GetOption(int /*option*/) { return -1; }
};
