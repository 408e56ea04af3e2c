/*
 * Writes track and play-history collections as XML through XmlRecordWriter, and reads track files
 * back by feeding an expat parser that drives a TrackXmlReader built around the caller's sink.
 * Every export goes through WriteDocument, which opens the root, runs a collection-specific lambda
 * that writes one element per non-null record, and finishes the writer only when that lambda
 * succeeds. Field values pass through Add, which cleans text and formats numbers and dates, or
 * through AddPath, which keeps a path's exact bytes. The vector overload of the track export only
 * adapts its collection into a TrackSource for the streaming ExportTracks.
 */
#include "library/DataRecordsXmlSerializer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Qlog.h"
#include "core/TextEncoding.h"
#include "library/TrackXmlReader.h"
#include "library/XmlRecordWriter.h"
#include "platform/expat/ExpatParser.h"

namespace {

// Paths are the file system's bytes, which need not be UTF-8 ("caf\xe9.mp3"). Such a
// path (or one with control characters) is written percent-encoded and marked
// encoding="percent", so the file stays well-formed UTF-8 and the import gets the
// exact bytes back.
bool NeedsPercent(const std::string& path) {
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return true;
    // Control bytes are tested first, so a path that is valid UTF-8 but holds a tab or DEL is
    // still encoded.
    return !TextEncoding::IsValidUtf8(path);
}

// The field forms every collection type uses.
void Add(XmlRecordWriter& w, const char* name, const std::string& value) {
    // CleanText drops control characters and rewrites invalid bytes, so file paths go through
    // AddPath instead to come back unchanged.
    w.Field(name, DataRecordsXmlSerializer::CleanText(value));
}
void Add(XmlRecordWriter& w, const char* name, long long value) { w.Field(name, std::to_string(value)); }
// Widened to the long long form so every integer field is written as plain decimal text.
void Add(XmlRecordWriter& w, const char* name, int value) { Add(w, name, static_cast<long long>(value)); }
void Add(XmlRecordWriter& w, const char* name, const DbDateTime& value) {
    w.Field(name, DataRecordsXmlSerializer::FormatDate(value));
}

void AddPath(XmlRecordWriter& w, const char* name, const std::string& path) {
    // A path needing no encoding is written as ordinary text with no attribute; CleanText leaves
    // it as it is, since it has neither invalid UTF-8 nor controls.
    if (!NeedsPercent(path)) return Add(w, name, path);
    static const char* hex = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : path) {
        // Every byte from 0x7F up is encoded, valid UTF-8 sequences included, and '%' itself too
        // so decoding is unambiguous: "50%\x01.mp3" becomes "50%25%01.mp3".
        if (c == '%' || c < 0x20 || c >= 0x7F) {
            text += '%';
            // High nibble first: 0xE9 gives 'E' then '9'.
            text += hex[c >> 4];
            text += hex[c & 0xF];
        } else {
            text += static_cast<char>(c);
        }
    }
    w.Field(name, text, "percent");
}

// One document: the root, then whatever `records` writes through the writer.
// The play counts of a history record; a record never played has none.
template <class HistRecord>
void AddHits(XmlRecordWriter& w, const HistRecord& r) {
    // A record with no hits writes none of the three fields, so its first and last times are left
    // out too.
    if (r.hits == 0) return;
    Add(w, "hits", r.hits);
    Add(w, "firsttime", r.firstTime);
    Add(w, "lasttime", r.lastTime);
}

template <class WriteAll>
bool WriteDocument(const std::string& path, const char* root, std::string* error, WriteAll records) {
    XmlRecordWriter w(path);
    // When Begin fails the records are never produced, and Begin's message stays in *error.
    if (!w.Begin(root, error)) return false;
    if (!records(w)) {
        // A message the records step already set is kept; the generic one is used only when none
        // was given, and Finish is not reached on this path.
        if (error && error->empty()) *error = "cannot read the records to write to " + path;
        return false;
    }
    return w.Finish(error);
}

void WriteTrack(XmlRecordWriter& w, const FullTrackRecord& r) {
    w.OpenElement("fulltrackrecord");
    Add(w, "trackname", r.track.name);
    Add(w, "trackdateadded", r.track.dateAdded);
    AddPath(w, "tracklocation", r.track.location);
    Add(w, "trackbitrate", r.track.bitrate);
    Add(w, "trackduration", r.track.duration);
    Add(w, "tracksize", r.track.size);
    Add(w, "tracktrackNo", r.track.trackNo);
    Add(w, "trackyear", r.track.year);
    Add(w, "trackrating", r.track.rating);
    Add(w, "albumname", r.album.name);
    Add(w, "albumrating", r.album.rating);
    Add(w, "albumyear", r.album.year);
    // Album, artist and genre counts are written only when positive, so a zero or negative count
    // leaves its element out.
    if (r.album.trackCount > 0) Add(w, "albumtrackcount", r.album.trackCount);
    Add(w, "artistname", r.artist.name);
    Add(w, "artistrating", r.artist.rating);
    if (r.artist.trackCount > 0) Add(w, "artisttrackcount", r.artist.trackCount);
    Add(w, "genrename", r.genre.name);
    if (r.genre.trackCount > 0) Add(w, "genretrackcount", r.genre.trackCount);
    Add(w, "collectionname", r.collection.name);
    AddPath(w, "collectionlocation", r.collection.location);
    Add(w, "collectiondateadded", r.collection.dateAdded);
    Add(w, "collectiondateupdated", r.collection.dateUpdated);
    Add(w, "collectionserial", r.collection.serial);
    Add(w, "collectiontype", r.collection.type);
    // The collection's size and duration totals are written only together with a track count of at
    // least one.
    if (r.collection.trackCount >= 1) {
        Add(w, "collectiontrackcount", r.collection.trackCount);
        Add(w, "collectionsumsize", r.collection.sumSize);
        Add(w, "collectionsumduration", r.collection.sumDuration);
    }
    w.CloseElement("fulltrackrecord");
}

}  // namespace

// After ToValidUtf8 only bytes below 0x20 are tested, so the bytes of multi-byte characters always
// pass: "a\x01\tb" becomes "a\tb".
std::string DataRecordsXmlSerializer::CleanText(const std::string& raw) {
    // Always UTF-8: a text of other bytes is read as CP1252.
    const std::string text = TextEncoding::ToValidUtf8(raw);
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        out += ch;
    }
    return out;
}

std::string DataRecordsXmlSerializer::FormatDate(const DbDateTime& d) {
    char buf[80];
    // No zero padding, and neither milliseconds nor day of week are written; a zero date comes out
    // as "0-0-0-0-0-0".
    snprintf(buf, sizeof buf, "%d-%d-%d-%d-%d-%d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return buf;
}

bool DataRecordsXmlSerializer::ExportTracks(const std::string& path, const TrackSource& source, std::string* error) {
    return WriteDocument(path, "fulltrackcollection", error, [&](XmlRecordWriter& w) {
        // The source's own result decides success, and each record it hands over is written at
        // once into the open document.
        return source([&](const FullTrackRecord& r) { WriteTrack(w, r); });
    });
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullTrackRecordCollection& col,
                                      std::string* error) {
    return ExportTracks(
        path,
        [&col](const std::function<void(const FullTrackRecord&)>& write) {
            // Null pointers are skipped, and reading a collection already in memory cannot fail,
            // hence the constant true.
            for (const FullTrackRecordSP& sp : col)
                if (sp) write(*sp);
            return true;
        },
        error);
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullHistLogRecordCollection& col,
                                      std::string* error) {
    return WriteDocument(path, "fullhistlogrecordcollection", error, [&](XmlRecordWriter& w) {
        for (const FullHistLogRecordSP& sp : col) {
            // Null entries are skipped as in every export; the element holds the log's date and
            // action id with the track title and artist name.
            if (!sp) continue;
            w.OpenElement("fullhistlogrecord");
            Add(w, "dateadded", sp->log.dateAdded);
            Add(w, "actiontype", sp->log.actID);
            Add(w, "title", sp->track.name);
            Add(w, "artist", sp->artist.name);
            w.CloseElement("fullhistlogrecord");
        }
        return true;
    });
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullHistTrackRecordCollection& col,
                                      std::string* error) {
    return WriteDocument(path, "fullhisttrackrecordcollection", error, [&](XmlRecordWriter& w) {
        for (const FullHistTrackRecordSP& sp : col) {
            if (!sp) continue;
            w.OpenElement("fullhisttrackrecord");
            Add(w, "title", sp->track.name);
            Add(w, "artist", sp->artist.name);
            AddHits(w, *sp);
            w.CloseElement("fullhisttrackrecord");
        }
        return true;
    });
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullHistArtistRecordCollection& col,
                                      std::string* error) {
    return WriteDocument(path, "fullhistartistrecordcollection", error, [&](XmlRecordWriter& w) {
        for (const FullHistArtistRecordSP& sp : col) {
            if (!sp) continue;
            w.OpenElement("fullhistartistrecord");
            Add(w, "artist", sp->artist.name);
            AddHits(w, *sp);
            w.CloseElement("fullhistartistrecord");
        }
        return true;
    });
}

bool DataRecordsXmlSerializer::Import(const std::string& path, FullTrackRecordCollection& col, std::string* error) {
    return ImportTracks(
        path, [&col](FullTrackRecord&& r) { col.push_back(std::make_shared<FullTrackRecord>(std::move(r))); }, error);
}

bool DataRecordsXmlSerializer::ImportTracks(const std::string& path, const std::function<void(FullTrackRecord&&)>& sink,
                                            std::string* error) {
    // Reports a system error number: the trace gets it combined with a fixed high part, *error
    // gets strerror's text, and the false result lets each caller return it directly.
    auto fail = [&](const char* what, int err) {
        TRACE("@1 DataRecordsXmlSerializer::Import. Error %s %s, error is %.8lx", what, path.c_str(),
              0x80070000UL | (static_cast<unsigned long>(err) & 0xFFFFUL));
        if (error) *error = std::string(what) + " " + path + ": " + strerror(err);
        return false;
    };
    // The deleter closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
    if (!file) return fail("cannot open", errno);
    TrackXmlReader reader(sink);
    ExpatParser parser(reader);
    // Read and parsed a piece at a time: memory stays flat whatever the file's size.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const size_t got = fread(buffer.data(), 1, buffer.size(), file.get());
        // A short read is either the end of the file or an error; ferror tells them apart, and EIO
        // is reported when errno was left at zero.
        if (got < buffer.size() && ferror(file.get())) {
            reader.Flush();
            return fail("cannot read", errno ? errno : EIO);
        }
        // A short read without error means end of file, so this piece is fed as the last: a file
        // of exactly 65536 bytes takes two reads, the second feeding 0 bytes with last set.
        const bool last = got < buffer.size();
        if (!parser.Feed(buffer.data(), got, last)) {
            // The records read before the fault are kept.
            reader.Flush();
            // The parser's line and column locate the fault in the message, which goes to both the
            // trace and *error.
            const std::string message = "malformed XML in " + path + " at line " + std::to_string(parser.Line()) +
                                        ", column " + std::to_string(parser.Column()) + ": " + parser.ErrorText();
            TRACE("@1 DataRecordsXmlSerializer::Import. %s\r\n", message.c_str());
            if (error) *error = message;
            return false;
        }
        // Only a successfully parsed final piece returns true.
        if (last) return true;
    }
}
