#pragma once
// Time-synced lyrics: lines that each start with the time they are sung at, "[mm:ss.xx] text".
// Read leniently: one or more times before a line, seconds with two or three decimals or
// none, tags such as "[ar:...]" skipped. A last time with no text marks the end of the last
// line. Plain text and the line sung at a moment come from here.
#include <string>
#include <vector>

class SyncedLyrics {
public:
    struct Line {
        long long ms = 0;  // from the start of the track
        std::string text;
    };

    // Lines in time order; empty when the text holds no timed line.
    static std::vector<Line> Parse(const std::string& text);
    // The lines' texts, one per line, without the times (a closing empty line dropped).
    static std::string PlainText(const std::vector<Line>& lines);
    // Index of the line sung at ms (the last line starting at or before it); -1 before the
    // first line.
    static int LineAt(const std::vector<Line>& lines, long long ms);

    // The interface of a provider that found time-synced lyrics beside the plain ones it
    // returned as its result (same candidate).
    class Source {
    public:
        virtual ~Source() = default;
        // "[mm:ss.xx] text" lines; empty when the current result has none.
        virtual const std::string& GetSyncedLyrics() const = 0;
    };
};
