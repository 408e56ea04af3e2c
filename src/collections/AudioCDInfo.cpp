/*
 * Builds an audio CD's track table from its start frames and lead-out frame, and derives the CDDB
 * disc id from them. ReadDisc gets those frames from a drive or image through CdioDisc, fills the
 * table, and then copies each track's audio flag.
 */
#include "collections/AudioCDInfo.h"

#include "core/Qlog.h"
#include "platform/cdio/CdioDisc.h"

namespace {
// Sums the decimal digits, e.g. 1234 gives 10; zero and negative numbers give 0.
int DigitSum(int n) {
    int s = 0;
    for (; n > 0; n /= 10) s += n % 10;
    return s;
}
}  // namespace

bool AudioCDInfo::IsDiscSource(const std::string& path) { return CdioDisc::IsDiscSource(path); }

uint32_t AudioCDInfo::ComputeDiscID(const std::vector<int>& starts, int leadOut, int* seconds) {
    if (starts.empty()) return 0;
    int n = 0;
    // Example: starts 150 and 15000 are seconds 2 and 200, so n is 2 + 2 = 4; a lead-out of 30000
    // gives t = 400 - 2 = 398, and the id is 4 << 24 | 398 << 8 | 2.
    for (int start : starts) n += DigitSum(start / kFramesPerSecond);
    // Whole seconds of the end and of the start, as every CDDB client counts them.
    const int t = leadOut / kFramesPerSecond - starts.front() / kFramesPerSecond;
    if (seconds) *seconds = t;
    return static_cast<uint32_t>(n % 255) << 24 | static_cast<uint32_t>(t) << 8 |
           static_cast<uint32_t>(starts.size() & 0xFF);
}

bool AudioCDInfo::SetTableOfContents(const std::vector<int>& starts, int leadOut) {
    if (starts.empty()) return false;
    for (size_t i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : leadOut;
        // Every track needs a positive length, so the starts must rise strictly and the last must
        // lie before the lead-out; {150, 150} is rejected.
        if (starts[i] < 0 || end <= starts[i]) return false;
    }
    // Filled only after the whole table passed the checks, so a rejected table leaves the tracks
    // untouched.
    tracks.resize(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        tracks[i].start = starts[i];
        tracks[i].length = (i + 1 < starts.size() ? starts[i + 1] : leadOut) - starts[i];
    }
    discID = ComputeDiscID(starts, leadOut, &totalSeconds);
    return true;
}

bool AudioCDInfo::ReadDisc(const std::string& driveRoot, AudioCDInfo& disc) {
    std::string why;
    auto cd = CdioDisc::Open(driveRoot, &why);
    if (!cd) {
        TRACE("@1@E FreeDB::ReadDisc, Failed to open cdaudio.");
        TRACE("@1 AudioCDInfo::ReadDisc. '%s': %s\r\n", driveRoot.c_str(), why.c_str());
        return false;
    }
    // The first track number need not be 1; the loop covers first to first + count - 1.
    const int first = cd->FirstTrack(), count = cd->TrackCount();
    if (count <= 0) {
        TRACE("@1 FreeDB::ReadDisc. Failed to get the track count\n");
        return false;
    }
    std::vector<int> starts;
    std::vector<bool> audio;
    for (int t = first; t < first + count; ++t) {
        const int start = cd->StartFrame(t);
        if (start < 0) {
            TRACE("@1 AudioCDInfo::ReadDisc. Failed to get track %d's starting position\r\n", t);
            return false;
        }
        starts.push_back(start);
        audio.push_back(cd->IsAudio(t));
    }
    bool anyAudio = false;
    for (bool a : audio) anyAudio = anyAudio || a;
    if (!anyAudio) {
        TRACE("@1 AudioCDInfo::ReadDisc. The CD does not contain any audio tracks!\r\n");
        return false;
    }
    const int leadOut = cd->LeadOutFrame();
    if (leadOut < 0 || !disc.SetTableOfContents(starts, leadOut)) {
        TRACE("@1 AudioCDInfo::ReadDisc. Failed to Get the track's length\r\n");
        return false;
    }
    // The flags are copied after SetTableOfContents sized the tracks, and index i matches the
    // order of starts.
    for (size_t i = 0; i < audio.size(); ++i) disc.tracks[i].audio = audio[i];
    // An id of 0 counts as a failure even when the table was read.
    return disc.discID != 0;
}
