#pragma once
// The tag reader the program uses: TagLib, then the file name, then the audio layer's
// length, then the media probe, as far as the read depth (option 0, 0-100, default 50)
// allows. Below 51 the audio layer still measures formats TagLib gives no length for. Read is thread-safe and keeps no state between calls, but the usual use is
// one instance per reading thread. Construction opens nothing.
#include <atomic>
#include <cstdint>

#include "platform/taglib/TagLibTagger.h"
#include "tagging/BassTagger.h"
#include "tagging/DShowTagger.h"
#include "tagging/FileNameTagger.h"

class EnhTagLibTagger : public FileTagger {
public:
    EnhTagLibTagger();
    // Length readers given explicitly (tests, or another audio layer).
    EnhTagLibTagger(BassTagger::LengthFunction audioLength, DShowTagger::LengthFunction probeLength);

    // Resets info, fills it and returns the mask (not stored in info.ValidFields).
    unsigned int Read(const std::string& path, TagInfo& info) override;
    // TagLibTagger::Write.
    unsigned int Write(const std::string& path, const TagInfo& info) override;
    void SetOption(int option, int value) override;
    int GetReadDepth() const { return m_readDepth.load(std::memory_order_relaxed); }

    // Byte size of the file, 0 when it cannot be opened.
    static uint64_t GetFileSize(const std::string& path);

private:
    TagLibTagger m_tagLib;
    FileNameTagger m_fileName;
    BassTagger m_bass;
    DShowTagger m_dshow;
    std::atomic<int> m_readDepth{50};
};
