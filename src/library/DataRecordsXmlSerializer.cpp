#include "library/DataRecordsXmlSerializer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "core/Qlog.h"
#include "core/TextEncoding.h"
#include "library/XmlFileWriter.h"

namespace {

// System errors travel as the result codes the log lines have always shown.
unsigned long ResultFromErrno(int err) { return 0x80070000UL | (static_cast<unsigned long>(err) & 0xFFFFUL); }

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + strerror(err);
}

void AddField(pugi::xml_node parent, const char* name, const std::string& value) {
    pugi::xml_node e = parent.append_child(name);
    e.append_child(pugi::node_pcdata).set_value(DataRecordsXmlSerializer::CleanText(value).c_str());
}

bool EqualsNoCaseAscii(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Paths are the file system's bytes, which need not be UTF-8 ("caf\xe9.mp3"). Such a
// path (or one with control characters) is written percent-encoded and marked
// encoding="percent", so the file stays well-formed UTF-8 and the import gets the
// exact bytes back.
const char* const kPercent = "percent";

bool NeedsPercent(const std::string& path) {
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return true;
    return !TextEncoding::IsValidUtf8(path);
}

void AddPathField(pugi::xml_node parent, const char* name, const std::string& path) {
    if (!NeedsPercent(path)) {
        AddField(parent, name, path);
        return;
    }
    static const char* hex = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : path) {
        if (c == '%' || c < 0x20 || c >= 0x7F) {
            text += '%';
            text += hex[c >> 4];
            text += hex[c & 0xF];
        } else {
            text += static_cast<char>(c);
        }
    }
    pugi::xml_node e = parent.append_child(name);
    e.append_attribute("encoding").set_value(kPercent);
    e.append_child(pugi::node_pcdata).set_value(text.c_str());
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string ReadPath(const pugi::xml_node& e) {
    std::string text = e.text().get();
    if (!EqualsNoCaseAscii(e.attribute("encoding").value(), kPercent)) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        int hi, lo;
        if (text[i] == '%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 &&
            (lo = HexValue(text[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void AddField(pugi::xml_node parent, const char* name, long long value) {
    AddField(parent, name, std::to_string(value));
}

void AddField(pugi::xml_node parent, const char* name, const DbDateTime& value) {
    AddField(parent, name, DataRecordsXmlSerializer::FormatDate(value));
}

// Writes the document beside the target and renames it over the target.
bool SaveDocument(const std::string& path, const pugi::xml_document& doc, std::string* error) {
    std::string tmpl = path + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        int err = errno;
        TRACE("@1 DataRecordsXmlSerializer::Export. Error creating file writer, error is %.8lx",
              ResultFromErrno(err));
        if (error) *error = ErrnoText("cannot create", path, err);
        return false;
    }
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        int err = errno;
        close(fd);
        unlink(tmpl.c_str());
        TRACE("@1 DataRecordsXmlSerializer::Export. Error creating xml writer, error is %.8lx",
              ResultFromErrno(err));
        if (error) *error = ErrnoText("cannot write", path, err);
        return false;
    }
    XmlFileWriter writer(f);
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    int err = writer.Error();
    if (fflush(f) != 0 && err == 0) err = errno;
    if (err == 0 && fsync(fileno(f)) != 0) err = errno;
    if (fclose(f) != 0 && err == 0) err = errno;
    if (err == 0 && rename(tmpl.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(tmpl.c_str());
        TRACE("@1 DataRecordsXmlSerializer::Export. Error setting output for writer, error is %.8lx",
              ResultFromErrno(err));
        if (error) *error = ErrnoText("cannot write", path, err);
        return false;
    }
    return true;
}

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The element's name without a namespace prefix.
const char* LocalName(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const pugi::xml_node& n, const char* name) {
    return n.type() == pugi::node_element && EqualsNoCase(LocalName(n), name);
}

// Decimal text to an integer the way the format has always been read: leading blanks,
// a sign, digits up to the first other character; anything else is 0.
int ToInt(const char* s) {
    errno = 0;
    long long v = strtoll(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The node after n in document order within the subtree of top (top itself excluded
// from the result); skipChildren steps over n's own subtree. The walks go through the
// tree's parent links rather than recursion: a hostile file nests elements hundreds of
// thousands deep, which would overflow the stack.
pugi::xml_node NextInSubtree(const pugi::xml_node& top, pugi::xml_node n, bool skipChildren) {
    if (!skipChildren && n.first_child()) return n.first_child();
    while (n && n != top) {
        if (n.next_sibling()) return n.next_sibling();
        n = n.parent();
    }
    return pugi::xml_node();
}

// First element in document order below `from` (itself excluded) with this name.
pugi::xml_node FindFirst(const pugi::xml_node& from, const char* name) {
    for (pugi::xml_node n = from.first_child(); n; n = NextInSubtree(from, n, false))
        if (IsNamed(n, name)) return n;
    return pugi::xml_node();
}

void ReadField(const pugi::xml_node& e, FullTrackRecord& r) {
    const char* n = LocalName(e);
    const char* text = e.text().get();
    if (EqualsNoCase(n, "trackname")) r.track.name = text;
    else if (EqualsNoCase(n, "tracklocation")) r.track.location = ReadPath(e);
    else if (EqualsNoCase(n, "trackbitrate")) r.track.bitrate = ToInt(text);
    else if (EqualsNoCase(n, "trackduration")) r.track.duration = ToInt(text);
    else if (EqualsNoCase(n, "tracksize")) r.track.size = ToInt(text);
    else if (EqualsNoCase(n, "tracktrackNo")) r.track.trackNo = ToInt(text);
    else if (EqualsNoCase(n, "trackyear")) r.track.year = ToInt(text);
    else if (EqualsNoCase(n, "trackrating")) r.track.rating = ToInt(text);
    else if (EqualsNoCase(n, "albumname")) r.album.name = text;
    else if (EqualsNoCase(n, "albumrating")) r.album.rating = ToInt(text);
    else if (EqualsNoCase(n, "albumyear")) r.album.year = ToInt(text);
    else if (EqualsNoCase(n, "artistname")) r.artist.name = text;
    else if (EqualsNoCase(n, "artistrating")) r.artist.rating = ToInt(text);
    else if (EqualsNoCase(n, "genrename")) r.genre.name = text;
    // Dates, counts and the collection fields are not read back.
}

// Every element below the record, at any depth, may hold a field.
void ReadFields(const pugi::xml_node& record, FullTrackRecord& r) {
    for (pugi::xml_node n = record.first_child(); n; n = NextInSubtree(record, n, false))
        if (n.type() == pugi::node_element) ReadField(n, r);
}

// Records at any depth below the root; a record's own subtree holds fields, not records.
void ReadRecords(const pugi::xml_node& root, FullTrackRecordCollection& col) {
    pugi::xml_node n = root.first_child();
    while (n) {
        const bool record = IsNamed(n, "fulltrackrecord");
        if (record) {
            auto rec = std::make_shared<FullTrackRecord>();
            ReadFields(n, *rec);
            col.push_back(std::move(rec));
        }
        // Text and other non-element nodes have no children to visit.
        n = NextInSubtree(root, n, record || n.type() != pugi::node_element);
    }
}

// "line L, column C" of a byte offset in the file.
std::string Position(const std::string& data, ptrdiff_t offset) {
    int line = 1, column = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(data.size()); ++i) {
        if (data[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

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
    snprintf(buf, sizeof buf, "%d-%d-%d-%d-%d-%d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return buf;
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullTrackRecordCollection& col,
                                      std::string* error) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("fulltrackcollection");
    for (const FullTrackRecordSP& sp : col) {
        if (!sp) continue;
        const FullTrackRecord& r = *sp;
        pugi::xml_node e = root.append_child("fulltrackrecord");
        AddField(e, "trackname", r.track.name);
        AddField(e, "trackdateadded", r.track.dateAdded);
        AddPathField(e, "tracklocation", r.track.location);
        AddField(e, "trackbitrate", r.track.bitrate);
        AddField(e, "trackduration", r.track.duration);
        AddField(e, "tracksize", r.track.size);
        AddField(e, "tracktrackNo", r.track.trackNo);
        AddField(e, "trackyear", r.track.year);
        AddField(e, "trackrating", r.track.rating);
        AddField(e, "albumname", r.album.name);
        AddField(e, "albumrating", r.album.rating);
        AddField(e, "albumyear", r.album.year);
        if (r.album.trackCount > 0) AddField(e, "albumtrackcount", r.album.trackCount);
        AddField(e, "artistname", r.artist.name);
        AddField(e, "artistrating", r.artist.rating);
        if (r.artist.trackCount > 0) AddField(e, "artisttrackcount", r.artist.trackCount);
        AddField(e, "genrename", r.genre.name);
        if (r.genre.trackCount > 0) AddField(e, "genretrackcount", r.genre.trackCount);
        AddField(e, "collectionname", r.collection.name);
        AddPathField(e, "collectionlocation", r.collection.location);
        AddField(e, "collectiondateadded", r.collection.dateAdded);
        AddField(e, "collectiondateupdated", r.collection.dateUpdated);
        AddField(e, "collectionserial", r.collection.serial);
        AddField(e, "collectiontype", r.collection.type);
        if (r.collection.trackCount >= 1) {
            AddField(e, "collectiontrackcount", r.collection.trackCount);
            AddField(e, "collectionsumsize", r.collection.sumSize);
            AddField(e, "collectionsumduration", r.collection.sumDuration);
        }
    }
    return SaveDocument(path, doc, error);
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullHistLogRecordCollection& col,
                                      std::string* error) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("fullhistlogrecordcollection");
    for (const FullHistLogRecordSP& sp : col) {
        if (!sp) continue;
        pugi::xml_node e = root.append_child("fullhistlogrecord");
        AddField(e, "dateadded", sp->log.dateAdded);
        AddField(e, "actiontype", sp->log.actID);
        AddField(e, "title", sp->track.name);
        AddField(e, "artist", sp->artist.name);
    }
    return SaveDocument(path, doc, error);
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullHistTrackRecordCollection& col,
                                      std::string* error) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("fullhisttrackrecordcollection");
    for (const FullHistTrackRecordSP& sp : col) {
        if (!sp) continue;
        pugi::xml_node e = root.append_child("fullhisttrackrecord");
        AddField(e, "title", sp->track.name);
        AddField(e, "artist", sp->artist.name);
        if (sp->hits != 0) {
            AddField(e, "hits", sp->hits);
            AddField(e, "firsttime", sp->firstTime);
            AddField(e, "lasttime", sp->lastTime);
        }
    }
    return SaveDocument(path, doc, error);
}

bool DataRecordsXmlSerializer::Export(const std::string& path, const FullHistArtistRecordCollection& col,
                                      std::string* error) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("fullhistartistrecordcollection");
    for (const FullHistArtistRecordSP& sp : col) {
        if (!sp) continue;
        pugi::xml_node e = root.append_child("fullhistartistrecord");
        AddField(e, "artist", sp->artist.name);
        if (sp->hits != 0) {
            AddField(e, "hits", sp->hits);
            AddField(e, "firsttime", sp->firstTime);
            AddField(e, "lasttime", sp->lastTime);
        }
    }
    return SaveDocument(path, doc, error);
}

bool DataRecordsXmlSerializer::Import(const std::string& path, FullTrackRecordCollection& col, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int err = errno ? errno : ENOENT;
        TRACE("@1 DataRecordsXmlSerializer::Import. Error creating file reader, error is %.8lx",
              ResultFromErrno(err));
        if (error) *error = ErrnoText("cannot open", path, err);
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        int err = errno ? errno : EIO;
        TRACE("@1 DataRecordsXmlSerializer::Import. Error setting Input for reader, error is %.8lx",
              ResultFromErrno(err));
        if (error) *error = ErrnoText("cannot read", path, err);
        return false;
    }
    const std::string data = ss.str();
    // Default parsing: no DOCTYPE is kept and no entity but the five predefined ones
    // and character references is ever expanded. A byte-order mark picks the encoding.
    pugi::xml_document doc;
    pugi::xml_parse_result res =
        doc.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_auto);
    // Even after a fault the tree holds everything read before it.
    pugi::xml_node root = FindFirst(doc, "fulltrackcollection");
    if (root) ReadRecords(root, col);
    if (!res) {
        std::string message = std::string("malformed XML in ") + path + " at " + Position(data, res.offset) + ": " +
                              res.description();
        TRACE("@1 DataRecordsXmlSerializer::Import. %s\r\n", message.c_str());
        if (error) *error = message;
        return false;
    }
    return true;
}
