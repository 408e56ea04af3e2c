#pragma once
// The tag data of one media file as readers fill it and writers take it. It lives beside the
// TagLib wrapper, the lowest code that fills it; every other tagger and the library use it too.
#include <cstdint>
#include <string>

enum TagInfoFields : unsigned int {
    TIF_Title = 0x0001,
    TIF_Album = 0x0002,
    TIF_Artist = 0x0004,
    TIF_Genre = 0x0008,
    TIF_Comment = 0x0010,
    TIF_Lyrics = 0x0020,
    TIF_Year = 0x0040,
    TIF_TrackNo = 0x0080,
    TIF_Rating = 0x0100,
    TIF_Bitrate = 0x0200,
    TIF_Size = 0x0400,
    TIF_Duration = 0x0800,
    // Only these can be written into a file's tags.
    TIF_WritableMask = 0x01FF,
};

struct TagInfo {
    std::string Title;
    std::string Album;
    std::string Artist;
    std::string Genre;
    std::string Comment;
    std::string Lyrics;
    int Year = 0;
    int TrackNo = 0;
    int Rating = 0;
    unsigned int Bitrate = 0;   // kbit/s
    unsigned int Size = 0;      // KiB (bytes / 1024, rounded down)
    unsigned int Duration = 0;  // whole seconds
    unsigned int ValidFields = 0;
};
