/*
 * Builds the messenger's now-playing text from title and artist, shortened to fit a 500-character
 * buffer, and hands it to a sink; a tracker that announced anything sends the clearing text when
 * destroyed.
 */
#include "tracking/MSNAdapterTracker.h"

#include "core/Utf8Text.h"

namespace {
constexpr size_t kBufferChars = 500;  // terminator included

std::string Compose(const std::string& title, const std::string& artist) {
    // "\0" here is the two characters backslash and zero: the messenger's field separator.
    return "\\0Music\\01\\0{0} - {1}\\0" + title + "\\0" + artist + "\\0\\0\\0";
}
}  // namespace

const char* const MSNAdapterTracker::kClearText = "\\0Music\\00\\0{0} - {1}\\0\\0\\0\\0\\0";

MSNAdapterTracker::MSNAdapterTracker(std::shared_ptr<MessengerSink> sink)
    : m_sink(sink ? std::move(sink) : std::make_shared<MessengerSink>()) {}

MSNAdapterTracker::~MSNAdapterTracker() {
    if (m_announced) m_sink->Announce(kClearText);
}

std::string MSNAdapterTracker::NowPlayingText(const std::string& title, const std::string& artist) {
    std::string t = title, a = artist;
    const size_t fixed = Utf8Text::Length(Compose("", ""));
    // Shorten the longer of the two until the text and its terminator fit.
    while (fixed + Utf8Text::Length(t) + Utf8Text::Length(a) + 1 > kBufferChars) {
        std::string& longer = Utf8Text::Length(t) >= Utf8Text::Length(a) ? t : a;
        const size_t excess = fixed + Utf8Text::Length(t) + Utf8Text::Length(a) + 1 - kBufferChars;
        const size_t len = Utf8Text::Length(longer);
        // A total of 510 characters gives an excess of 10, so the longer name is cut to 10 fewer
        // characters.
        longer = Utf8Text::Cut(longer, len > excess ? len - excess : 0);
    }
    return Compose(t, a);
}

void MSNAdapterTracker::SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t) {
    // Only now-playing notices are shown; other actions leave the text as it is.
    if (action != TA_NowPlaying) return;
    m_announced = true;
    m_sink->Announce(NowPlayingText(info.title, info.artist));
}
