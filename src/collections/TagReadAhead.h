#pragma once
// Reads the tags of a list of files ahead of the one consumer that stores them: a few
// reader threads (one tagger each) fill a ring of slots, and the consumer takes the
// results in list order. Memory stays small however long the list is.
//
// The consumer's wait watches an abort flag, and a reader stuck in a read (a dead
// network file) is left behind on abort instead of waited for: cancelling is prompt.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/taglib/TagInfo.h"

class TagReadAhead {
public:
    using TagReader = std::function<unsigned int(const std::string& path, TagInfo& info)>;
    using TagReaderFactory = std::function<TagReader()>;

    // One file's tags as read.
    struct Result {
        TagInfo info;
        unsigned int mask = 0;  // fields found; 0: the read failed
        int64_t readNs = 0;     // time the read took
    };

    // Starts `threads` readers (at least one, at most one per file) over the paths.
    // The readers never run more than `window` files ahead of the consumer.
    TagReadAhead(std::vector<std::string> paths, int threads, const TagReaderFactory& makeReader,
                 const std::atomic<bool>& abort, size_t window = 256);
    // Stops the readers: joined when they are idle, left to finish alone when the
    // abort flag is set (their shared state outlives this object).
    ~TagReadAhead();
    TagReadAhead(const TagReadAhead&) = delete;
    TagReadAhead& operator=(const TagReadAhead&) = delete;

    // The result of file n (taken in list order). Null when the abort flag was set
    // before it was ready. Valid until Release(n).
    Result* Wait(size_t n);
    // Done with file n: its slot goes back to the readers.
    void Release(size_t n);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_readers;
    const std::atomic<bool>& m_abort;
};
