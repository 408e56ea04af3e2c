#pragma once
// An audio CD: its table of contents, its CDDB disc id, and the names the CD database
// gives it.
#include <cstdint>
#include <string>
#include <vector>

class AudioCDInfo {
public:
    static constexpr int kFramesPerSecond = 75;

    struct Track {
        std::string title;
        int start = 0;   // absolute frame, the two-second lead-in included
        int length = 0;  // frames
        bool audio = true;
    };

    uint32_t discID = 0;
    int totalSeconds = 0;  // from the first track's start to the end of the last
    std::string title;
    std::string genre;
    int year = 0;
    std::vector<Track> tracks;

    // Reads the table of contents of a drive ("/dev/sr0") or a disc image (".cue"...) and
    // computes the disc id. False, with a log line, when it can't be read, holds no audio
    // track, or the id comes out 0.
    static bool ReadDisc(const std::string& driveRoot, AudioCDInfo& disc);
    // Whether the path names something ReadDisc can read (a block device or an image).
    static bool IsDiscSource(const std::string& path);

    // Tracks from their start frames and the lead-out frame, then the id and total time.
    // False when the table is not in order.
    bool SetTableOfContents(const std::vector<int>& starts, int leadOut);
    // The CDDB id: (digit sums of the start seconds mod 255) << 24 | seconds << 8 | tracks.
    static uint32_t ComputeDiscID(const std::vector<int>& starts, int leadOut, int* seconds = nullptr);
};
