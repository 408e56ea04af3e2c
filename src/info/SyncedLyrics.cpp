/*
 * Reads the "[mm:ss.xx]" stamps at the start of each line and emits one timed entry per stamp,
 * then sorts the entries by time. Lines with no valid stamp, such as tags, produce nothing. The
 * sorted entries serve PlainText and the binary search of LineAt.
 */
#include "info/SyncedLyrics.h"

#include <algorithm>
#include <cctype>

namespace {
// "[mm:ss]", "[mm:ss.x]", "[mm:ss.xx]", "[mm:ss.xxx]" at text[at]; ms and the position after
// "]" on success.
bool ReadTime(const std::string& text, size_t at, long long& ms, size_t& after) {
    if (at >= text.size() || text[at] != '[') return false;
    size_t i = at + 1;
    auto digits = [&](size_t maxCount, long long& value, size_t& count) {
        value = 0;
        count = 0;
        while (i < text.size() && count < maxCount && std::isdigit(static_cast<unsigned char>(text[i]))) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++count;
        }
        return count > 0;
    };
    long long minutes = 0, seconds = 0, fraction = 0;
    size_t n = 0;
    // Minutes take up to four digits and seconds up to two, below 60. For example, "[01:02.34]"
    // gives (1*60+2)*1000+340 = 62340 ms.
    if (!digits(4, minutes, n)) return false;
    if (i >= text.size() || text[i] != ':') return false;
    ++i;
    if (!digits(2, seconds, n) || seconds >= 60) return false;
    long long fractionMs = 0;
    if (i < text.size() && (text[i] == '.' || text[i] == ':')) {
        ++i;
        if (!digits(3, fraction, n)) return false;
        // One, two or three fraction digits count as tenths, hundredths or thousandths: ".5" is
        // 500 ms, ".45" is 450 ms and ".123" is 123 ms. A colon is accepted as the separator too.
        fractionMs = n == 1 ? fraction * 100 : n == 2 ? fraction * 10 : fraction;
    }
    if (i >= text.size() || text[i] != ']') return false;
    ms = (minutes * 60 + seconds) * 1000 + fractionMs;
    after = i + 1;
    return true;
}
}  // namespace

std::vector<SyncedLyrics::Line> SyncedLyrics::Parse(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    // The <= lets a final line without a newline be read; the break below ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<long long> times;
        size_t at = 0;
        long long ms = 0;
        size_t after = 0;
        while (ReadTime(line, at, ms, after)) {
            times.push_back(ms);
            at = after;
            // Several times before one line may stand apart.
            size_t next = at;
            while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
            if (next < line.size() && line[next] == '[') {
                long long probe = 0;
                size_t probeAfter = 0;
                // The text keeps its place after the first stamp unless the stamp past the blanks
                // is valid. So "[00:01] [00:02] hi" yields two entries for "hi", while "[00:01]
                // [x] hi" keeps "[x] hi" as its text.
                if (ReadTime(line, next, probe, probeAfter)) at = next;
            }
        }
        if (!times.empty()) {
            std::string words = line.substr(at);
            const size_t b = words.find_first_not_of(" \t");
            words = b == std::string::npos ? std::string() : words.substr(b);
            while (!words.empty() && (words.back() == ' ' || words.back() == '\t')) words.pop_back();
            for (long long t : times) lines.push_back({t, words});
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    // The sort is stable, so entries with equal times keep their order in the text.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
    return lines;
}

std::string SyncedLyrics::PlainText(const std::vector<Line>& lines) {
    std::string out;
    size_t count = lines.size();
    // Only one closing empty entry, the end marker, is dropped.
    if (count > 0 && lines.back().text.empty()) --count;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += '\n';
        out += lines[i].text;
    }
    return out;
}

int SyncedLyrics::LineAt(const std::vector<Line>& lines, long long ms) {
    auto it = std::upper_bound(lines.begin(), lines.end(), ms, [](long long t, const Line& l) { return t < l.ms; });
    // For example, with entries at 0, 5000 and 9000 ms, both 5000 and 7000 give 1 and 9000 gives
    // 2. An empty list gives -1.
    return it == lines.begin() ? -1 : static_cast<int>(it - lines.begin()) - 1;
}
