#pragma once
// Writes record collections to XML files and reads track collections back.
// The format: no declaration, no whitespace between elements, UTF-8; a root named
// after the collection, one element per record, one element per field holding its
// value as text; dates as "%d-%d-%d-%d-%d-%d" (year, month, day, hour, minute, second).
// A path that is not valid UTF-8 (or holds control characters) is written percent-
// encoded in an element marked encoding="percent"; the import decodes it to the
// exact bytes.
#include <functional>
#include <string>

#include "library/DataRecords.h"

class DataRecordsXmlSerializer {
public:
    // Replace the file (written beside it and renamed over it, so a reader never sees
    // half a file). False on failure, with the reason in *error when given.
    static bool Export(const std::string& path, const FullTrackRecordCollection& col, std::string* error = nullptr);
    // The same written as a stream: `source` hands each track to `write` and says
    // whether it could read them all, so no collection is ever held in memory.
    using TrackSource = std::function<bool(const std::function<void(const FullTrackRecord&)>& write)>;
    static bool ExportTracks(const std::string& path, const TrackSource& source, std::string* error = nullptr);
    static bool Export(const std::string& path, const FullHistLogRecordCollection& col, std::string* error = nullptr);
    static bool Export(const std::string& path, const FullHistTrackRecordCollection& col,
                       std::string* error = nullptr);
    static bool Export(const std::string& path, const FullHistArtistRecordCollection& col,
                       std::string* error = nullptr);

    // Appends one record per "fulltrackrecord" element (names compared without regard
    // to letter case). A file without a "fulltrackcollection" element adds nothing and
    // is not an error. A malformed file keeps the records read before the fault and
    // returns false with the reader's message. Only texts and numbers of the track,
    // album, artist and genre are read; keys are 0, counts -1.
    static bool Import(const std::string& path, FullTrackRecordCollection& col, std::string* error = nullptr);
    // The same handing each record to `sink` as soon as it is read.
    static bool ImportTracks(const std::string& path, const std::function<void(FullTrackRecord&&)>& sink,
                             std::string* error = nullptr);

    // The text as written into the file: valid UTF-8 (other bytes read as CP1252), and
    // characters XML cannot carry (controls other than tab, line feed, carriage
    // return) left out.
    static std::string CleanText(const std::string& text);
    // "2008-3-7-21-5-0".
    static std::string FormatDate(const DbDateTime& d);
};
