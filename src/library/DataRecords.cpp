#include "library/DataRecords.h"

#include <cstring>

#include "core/FileSystem.h"

namespace {
// Four-character slots: two-letter extensions are padded with a blank, longer ones keep
// their last four. A kind is the slot number + 1 (audio) or + 100 (video) and is stored
// with every track, so slots are only ever appended: a number once given to an extension
// never moves. Kinds 1-24 are the original audio list; these were appended later:
//   25 .m4b  26 .m4p  27 .m4r  28 .3g2  29 .opus 30 .spx  31 .oga  32 .wv
//   33 .tta  34 .aif  35 .aifc 36 .eac3 37 .dsf  38 .dff  39 .tak  40 .shn
// Audio kinds must stay below 99: everything from 99 on counts as video or link.
const char kAudioTypes[] = ".mp3.mp2.wma.cda.ogg.mp1aiff.xm .it .s3m.mod.mtm.umx.mo3.mpcflac.midmidi.ac3.mp4.aac.ape.m4a.wav"
                           ".m4b.m4p.m4r.3g2opus.spx.oga.wv .tta.aifaifceac3.dsf.dff.tak.shn";
const char kVideoTypes[] = ".mpgmpeg.avi.wmv.ogm";

int FindSlot(const char* table, const char* key) {
    size_t n = strlen(table);
    for (size_t p = 0; p + 4 <= n; p += 4)
        if (memcmp(table + p, key, 4) == 0) return static_cast<int>(p / 4);
    return -1;
}

}  // namespace

int GetMediaTypeFromPath(const std::string& path) {
    if (path.compare(0, 7, "http://") == 0) return 200;
    // Tracks of an audio CD are located "cda://<track number>".
    if (path.compare(0, 6, "cda://") == 0) return GetMediaTypeFromPath("track.cda");
    if (path.size() <= 4 || path.find('.') == std::string::npos) return 0;
    const std::string key = FileSystem::LowerTail(path, 4);
    int slot = FindSlot(kAudioTypes, key.c_str());
    if (slot >= 0) return slot + 1;
    slot = FindSlot(kVideoTypes, key.c_str());
    if (slot >= 0) return slot + 100;
    // ".xm", ".it" and ".wv": the last three characters, padded like their slots.
    slot = FindSlot(kAudioTypes, (FileSystem::LowerTail(path, 3) + " ").c_str());
    if (slot >= 0) return slot + 1;
    return 0;
}

int RatingFromStars(double stars) {
    // Stars outside 0-5 are taken as the nearest end, so a rating made from stars never
    // exceeds five of them (250); tags may still carry up to 255.
    stars = stars < 0 ? 0 : stars > 5 ? 5 : stars;
    const int hundredths = static_cast<int>(stars * 100 + 0.5);
    return hundredths * 50 / 100;
}

double StarsFromRating(int rating) {
    if (rating <= 0) return 0.0;
    double s = rating / 50.0;
    return s > 5.0 ? 5.0 : s;
}

int GetMonthIndex(const DbDateTime& date) { return date.month + date.year * 12 - 1; }
