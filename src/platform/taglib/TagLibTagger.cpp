#include "platform/taglib/TagLibTagger.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/flacfile.h>
#include <taglib/itfile.h>
#include <taglib/modfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/s3mfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xmfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "platform/log/PlatformLog.h"
#include "platform/taglib/CachedReadStream.h"
#include "platform/taglib/KeepPopmFrameFactory.h"
#include "platform/taglib/RawPopmFrame.h"
#include "platform/taglib/TagNumber.h"

namespace {
using TagLib::ByteVector;
using TagLib::String;

std::string ToUtf8(const String& s) { return s.to8Bit(true); }
String FromUtf8(const std::string& s) { return String(s, String::UTF8); }

// A "POPM" body: owner in Latin-1 ended by a zero byte, the rating byte, the play
// counter (4 bytes, most significant first). Shorter than 6 bytes or without a zero
// byte (or without room for the rating) it is ignored.
struct Popm {
    bool valid = false;
    ByteVector owner;
    unsigned char rating = 0;
    unsigned int counter = 0;
};

Popm ParsePopm(const ByteVector& body) {
    Popm p;
    if (body.size() < 6) return p;
    int zero = body.find(ByteVector(1, '\0'));
    if (zero < 0 || static_cast<unsigned int>(zero) + 1 >= body.size()) return p;
    p.valid = true;
    p.owner = body.mid(0, zero);
    p.rating = static_cast<unsigned char>(body[zero + 1]);
    const unsigned int counterAt = zero + 2;
    const unsigned int counterBytes = body.size() - counterAt;
    if (counterBytes > 4) {
        // Counters longer than 4 bytes do not fit: keep the highest value we can hold.
        bool big = false;
        for (unsigned int i = counterAt; i + 4 < body.size(); ++i)
            if (body[i] != 0) big = true;
        p.counter = big ? 0xFFFFFFFFu : body.mid(body.size() - 4, 4).toUInt(true);
    } else if (counterBytes > 0) {
        for (unsigned int i = counterAt; i < body.size(); ++i)
            p.counter = (p.counter << 8) | static_cast<unsigned char>(body[i]);
    }
    return p;
}

// Frames read through KeepPopmFrameFactory are unknown frames that TagLib drops when the
// tag is saved. Before a save each is replaced: a valid one by a real frame with the same
// owner, rating and counter, an invalid one by a copy of its raw body.
void KeepRawPopmFrames(TagLib::ID3v2::Tag* tag) {
    const TagLib::ID3v2::FrameList frames = tag->frameList("POPM");
    for (TagLib::ID3v2::Frame* f : frames) {
        auto* raw = dynamic_cast<TagLib::ID3v2::UnknownFrame*>(f);
        if (!raw) continue;
        const ByteVector body = raw->data();
        Popm p = ParsePopm(body);
        TagLib::ID3v2::Frame* replacement = nullptr;
        if (p.valid) {
            auto* popm = new TagLib::ID3v2::PopularimeterFrame();
            popm->setEmail(String(p.owner, String::Latin1));
            popm->setRating(p.rating);
            popm->setCounter(p.counter);
            replacement = popm;
        } else {
            replacement = new RawPopmFrame(body);
        }
        tag->removeFrame(raw, true);
        tag->addFrame(replacement);
    }
}

// First valid "POPM" rating as text, empty without one.
String Id3v2Rating(TagLib::ID3v2::Tag* tag) {
    for (TagLib::ID3v2::Frame* f : tag->frameList("POPM")) {
        if (auto* raw = dynamic_cast<TagLib::ID3v2::UnknownFrame*>(f)) {
            Popm p = ParsePopm(raw->data());
            if (p.valid) return String::number(p.rating);
        } else if (auto* popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(f)) {
            return String::number(popm->rating());  // an ID3v2.2 "POP" frame, parsed by TagLib
        }
    }
    return String();
}

// Call after KeepRawPopmFrames: every valid frame is then a PopularimeterFrame.
void SetId3v2Rating(TagLib::ID3v2::Tag* tag, const String& text) {
    if (text.isEmpty()) {
        tag->removeFrames("POPM");
        return;
    }
    const int value = std::clamp(LeadingNumber(text.to8Bit(true), true), 0, 255);
    for (TagLib::ID3v2::Frame* f : tag->frameList("POPM")) {
        if (auto* popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(f)) {
            popm->setRating(value);  // owner and counter stay
            return;
        }
    }
    auto* frame = new TagLib::ID3v2::PopularimeterFrame();
    frame->setEmail(TagLibTagger::PopmOwner);
    frame->setRating(value);
    frame->setCounter(0);
    tag->addFrame(frame);
}

String Id3v2Lyrics(TagLib::ID3v2::Tag* tag) {
    for (TagLib::ID3v2::Frame* f : tag->frameList("USLT"))
        if (auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(f)) return uslt->text();
    return String();
}

void SetId3v2Lyrics(TagLib::ID3v2::Tag* tag, const String& text) {
    if (text.isEmpty()) {
        tag->removeFrames("USLT");
        return;
    }
    for (TagLib::ID3v2::Frame* f : tag->frameList("USLT")) {
        if (auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(f)) {
            uslt->setText(text);
            return;
        }
    }
    auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(String::UTF8);
    frame->setLanguage("eng");
    frame->setText(text);
    tag->addFrame(frame);
}

String FirstXiphValue(TagLib::Ogg::XiphComment* x, const char* key) {
    const auto& map = x->fieldListMap();
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) return String();
    return it->second.front();
}

void SetXiphValue(TagLib::Ogg::XiphComment* x, const char* key, const String& value) {
    x->removeFields(key);
    if (!value.isEmpty()) x->addField(key, value, true);
}

// Xiph comments: lyrics live in "UNSYNCEDLYRICS"; other tools also write "LYRICS", read
// when the first is missing. A write keeps one copy only, so a cleared or changed text
// never leaves an older "LYRICS" behind to be read back.
String XiphLyrics(TagLib::Ogg::XiphComment* x) {
    String text = FirstXiphValue(x, "UNSYNCEDLYRICS");
    return text.isEmpty() ? FirstXiphValue(x, "LYRICS") : text;
}

void SetXiphLyrics(TagLib::Ogg::XiphComment* x, const String& text) {
    x->removeFields("LYRICS");
    SetXiphValue(x, "UNSYNCEDLYRICS", text);
}

// MP4 atoms: lyrics in "\251lyr" as iTunes keeps them. iTunes' own star rating has no
// standard atom, so the rating is a freeform text item "----:com.apple.iTunes:RATING"
// holding the same 0-255 decimal text the Xiph "RATING" field holds.
constexpr const char* kMp4Lyrics = "\251lyr";
constexpr const char* kMp4Rating = "----:com.apple.iTunes:RATING";

String Mp4Text(TagLib::MP4::Tag* t, const char* key) {
    if (!t->contains(key)) return String();
    const TagLib::StringList list = t->item(key).toStringList();
    return list.isEmpty() ? String() : list.front();
}

void SetMp4Text(TagLib::MP4::Tag* t, const char* key, const String& value) {
    if (value.isEmpty())
        t->removeItem(key);
    else
        t->setItem(key, TagLib::MP4::Item(TagLib::StringList(value)));
}

// APE tags (WavPack, Monkey's Audio): items "LYRICS" and "RATING" (0-255 as decimal
// text); keys are matched without regard to case, as the APE format wants.
String ApeText(TagLib::APE::Tag* t, const char* key) {
    const auto& map = t->itemListMap();
    auto it = map.find(String(key).upper());
    if (it == map.end() || it->second.isEmpty()) return String();
    return it->second.values().isEmpty() ? String() : it->second.values().front();
}

void SetApeText(TagLib::APE::Tag* t, const char* key, const String& value) {
    if (value.isEmpty())
        t->removeItem(key);
    else
        t->addValue(key, value, true);
}

// Which codec an Ogg file holds, from its first packet; FMT_None when it is no Ogg file.
TagLibTagger::Format OggCodec(TagLib::IOStream& in) {
    in.seek(0);
    const ByteVector head = in.readBlock(40);
    if (head.size() < 36 || !head.startsWith("OggS")) return TagLibTagger::FMT_None;
    const unsigned segments = static_cast<unsigned char>(head[26]);
    in.seek(static_cast<long>(27 + segments));
    const ByteVector read = in.readBlock(8);
    if (read.size() < 8) return TagLibTagger::FMT_None;
    const std::string packet(read.data(), 8);
    if (packet.compare(0, 7, "\x01vorbis") == 0) return TagLibTagger::FMT_Ogg;
    if (packet == "OpusHead") return TagLibTagger::FMT_Opus;
    if (packet == "Speex   ") return TagLibTagger::FMT_Speex;
    if (packet.compare(0, 5, "\x7f" "FLAC") == 0 || packet.compare(0, 4, "fLaC") == 0) return TagLibTagger::FMT_OggFlac;
    return TagLibTagger::FMT_None;
}

// TagLib takes almost any file for a RIFF or AIFF file, and would then write a tag chunk
// into, say, an MP3 that was renamed. The formats whose signature is fixed are checked
// first: at the start, or after an ID3v2 tag where such files may carry one.
bool HasSignature(TagLib::IOStream& in, TagLibTagger::Format format) {
    in.seek(0);
    ByteVector buf = in.readBlock(16);
    if (buf.size() < 12) return false;
    std::string head(buf.data(), 12);
    if ((format == TagLibTagger::FMT_Ape || format == TagLibTagger::FMT_TrueAudio) && head.compare(0, 3, "ID3") == 0) {
        // ID3v2 size: four 7-bit bytes, plus the 10-byte header (and a footer when flagged)
        const auto b = [&](int i) { return static_cast<long>(static_cast<unsigned char>(buf[i]) & 0x7F); };
        const long start = 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9)) + ((buf[5] & 0x10) ? 10 : 0);
        in.seek(start);
        buf = in.readBlock(12);
        if (buf.size() < 4) return false;
        head.assign(buf.data(), buf.size());
        head.resize(12, '\0');
    }
    switch (format) {
    case TagLibTagger::FMT_Wav:
        return (head.compare(0, 4, "RIFF") == 0 || head.compare(0, 4, "RF64") == 0) && head.compare(8, 4, "WAVE") == 0;
    case TagLibTagger::FMT_Aiff:
        return head.compare(0, 4, "FORM") == 0 && (head.compare(8, 4, "AIFF") == 0 || head.compare(8, 4, "AIFC") == 0);
    case TagLibTagger::FMT_Mp4: {
        const std::string atom = head.substr(4, 4);
        return atom == "ftyp" || atom == "moov" || atom == "mdat" || atom == "free" || atom == "wide" || atom == "skip";
    }
    case TagLibTagger::FMT_WavPack:
        return head.compare(0, 4, "wvpk") == 0;
    case TagLibTagger::FMT_Ape:
        return head.compare(0, 4, "MAC ") == 0;
    case TagLibTagger::FMT_TrueAudio:
        return head.compare(0, 4, "TTA1") == 0;
    default:
        return true;  // TagLib's own checks hold for the others
    }
}

bool IsOgg(TagLibTagger::Format f) {
    return f == TagLibTagger::FMT_Ogg || f == TagLibTagger::FMT_Opus || f == TagLibTagger::FMT_Speex ||
           f == TagLibTagger::FMT_OggFlac;
}

bool IsModule(TagLibTagger::Format f) {
    return f == TagLibTagger::FMT_Mod || f == TagLibTagger::FMT_S3m || f == TagLibTagger::FMT_It ||
           f == TagLibTagger::FMT_Xm;
}

String AsfLyrics(TagLib::ASF::Tag* t) {
    TagLib::ASF::AttributeList list = t->attribute("WM/Lyrics");
    return list.isEmpty() ? String() : list.front().toString();
}

void SetAsfLyrics(TagLib::ASF::Tag* t, const String& text) {
    if (text.isEmpty())
        t->removeItem("WM/Lyrics");
    else
        t->setAttribute("WM/Lyrics", TagLib::ASF::Attribute(text));
}

// One opened file of a known format, with the places its two special fields live in.
struct OpenedFile {
    // What a file opened for reading reads through; declared first, so it goes last.
    std::unique_ptr<CachedReadStream> stream;
    std::unique_ptr<TagLib::File> file;
    TagLib::Tag* tag = nullptr;
    TagLib::ID3v2::Tag* id3v2 = nullptr;    // MP3, AAC, TrueAudio, AIFF, WAV
    TagLib::Ogg::XiphComment* xiph = nullptr;  // Ogg Vorbis, Opus, Speex, Ogg FLAC
    TagLib::ASF::Tag* asf = nullptr;          // WMA
    TagLib::MP4::Tag* mp4 = nullptr;          // MP4 family
    TagLib::APE::Tag* ape = nullptr;          // WavPack, Monkey's Audio
    TagLib::Tag* mirror = nullptr;            // WAV: the INFO list beside the ID3v2 chunk
    TagLibTagger::Format format = TagLibTagger::FMT_None;  // after looking into Ogg files
};

// A TagLib file of type T, reading through the cached stream when there is one, else
// opened by name (for writing).
template <class T, class... Args>
std::unique_ptr<T> Make(CachedReadStream* stream, const char* name, Args... args) {
    if (stream) return std::make_unique<T>(stream, args...);
    return std::make_unique<T>(name, args...);
}

OpenedFile Open(const std::string& path, TagLibTagger::Format format, bool forWriting) {
    OpenedFile o;
    // One open file for the checks below and, when reading, for TagLib itself.
    auto stream = std::make_unique<CachedReadStream>(path);
    if (IsOgg(format)) {
        // The first packet decides; a file that is no Ogg stream fails below as before.
        const TagLibTagger::Format codec = OggCodec(*stream);
        if (codec != TagLibTagger::FMT_None) format = codec;
    }
    o.format = format;
    if (!HasSignature(*stream, format)) return o;
    stream->seek(0);
    if (!forWriting) o.stream = std::move(stream);
    else stream.reset();
    CachedReadStream* const in = o.stream.get();
    const bool props = !forWriting && format != TagLibTagger::FMT_Aac;
    const auto style = TagLib::AudioProperties::Average;
    const char* name = path.c_str();
    switch (format) {
    case TagLibTagger::FMT_Mpeg:
    case TagLibTagger::FMT_Aac: {
        auto f = Make<TagLib::MPEG::File>(in, name, KeepPopmFrameFactory::Instance(), props, style);
        if (f->isValid()) {
            o.id3v2 = f->ID3v2Tag(forWriting);
        }
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Ogg: {
        auto f = Make<TagLib::Ogg::Vorbis::File>(in, name, props, style);
        if (f->isValid()) o.xiph = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Flac: {
        auto f = in ? std::make_unique<TagLib::FLAC::File>(in, TagLib::ID3v2::FrameFactory::instance(), props, style)
                    : std::make_unique<TagLib::FLAC::File>(name, props, style);
        if (f->isValid() && forWriting) f->xiphComment(true);
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Mpc: {
        auto f = Make<TagLib::MPC::File>(in, name, props, style);
        if (f->isValid() && forWriting) f->APETag(true);
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Asf: {
        auto f = Make<TagLib::ASF::File>(in, name, props, style);
        if (f->isValid()) o.asf = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Opus: {
        auto f = Make<TagLib::Ogg::Opus::File>(in, name, props, style);
        if (f->isValid()) o.xiph = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Speex: {
        auto f = Make<TagLib::Ogg::Speex::File>(in, name, props, style);
        if (f->isValid()) o.xiph = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_OggFlac: {
        auto f = Make<TagLib::Ogg::FLAC::File>(in, name, props, style);
        if (f->isValid()) o.xiph = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Mp4: {
        auto f = Make<TagLib::MP4::File>(in, name, props, style);
        if (f->isValid()) o.mp4 = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_WavPack: {
        auto f = Make<TagLib::WavPack::File>(in, name, props, style);
        if (f->isValid()) o.ape = f->APETag(forWriting);
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Ape: {
        auto f = Make<TagLib::APE::File>(in, name, props, style);
        if (f->isValid()) o.ape = f->APETag(forWriting);
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_TrueAudio: {
        auto f = Make<TagLib::TrueAudio::File>(in, name, KeepPopmFrameFactory::Instance(), props, style);
        if (f->isValid()) o.id3v2 = f->ID3v2Tag(forWriting);
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Aiff: {
        auto f = Make<TagLib::RIFF::AIFF::File>(in, name, props, style);
        if (f->isValid()) o.id3v2 = f->tag();
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Wav: {
        auto f = Make<TagLib::RIFF::WAV::File>(in, name, props, style);
        // The ID3v2 chunk when there is one, else the RIFF INFO list. A write always goes
        // to the ID3v2 chunk and also to an INFO list the file already has.
        if (f->isValid()) {
            if (forWriting || f->hasID3v2Tag()) {
                o.id3v2 = f->ID3v2Tag();
                o.tag = o.id3v2;
                if (f->hasInfoTag()) o.mirror = f->InfoTag();
            } else {
                o.tag = f->InfoTag();
            }
        }
        o.file = std::move(f);
        break;
    }
    case TagLibTagger::FMT_Mod:
        o.file = Make<TagLib::Mod::File>(in, name, props, style);
        break;
    case TagLibTagger::FMT_S3m:
        o.file = Make<TagLib::S3M::File>(in, name, props, style);
        break;
    case TagLibTagger::FMT_It:
        o.file = Make<TagLib::IT::File>(in, name, props, style);
        break;
    case TagLibTagger::FMT_Xm:
        o.file = Make<TagLib::XM::File>(in, name, props, style);
        break;
    case TagLibTagger::FMT_None:
        return o;
    }
    if (!o.file->isValid()) {
        o.file.reset();
        o.id3v2 = nullptr;
        o.xiph = nullptr;
        o.asf = nullptr;
        o.mp4 = nullptr;
        o.tag = nullptr;
        o.mirror = nullptr;
        o.ape = nullptr;
        return o;
    }
    if (!o.tag) o.tag = o.file->tag();
    if (o.id3v2 && forWriting) KeepRawPopmFrames(o.id3v2);
    return o;
}

// MP3 and AAC: the ID3v2 tag is always written (created when missing); ID3v1 and APE
// tags are updated when the file has them and never added. WAV alike: the ID3v2 chunk is
// always written, a RIFF INFO list only updated when the file has one.
bool Save(OpenedFile& o, TagLibTagger::Format format) {
    if (format == TagLibTagger::FMT_Wav) {
        auto* f = static_cast<TagLib::RIFF::WAV::File*>(o.file.get());
        int tags = TagLib::RIFF::WAV::File::ID3v2;
        if (f->hasInfoTag()) tags |= TagLib::RIFF::WAV::File::Info;
        return f->save(static_cast<TagLib::RIFF::WAV::File::TagTypes>(tags), TagLib::File::StripNone,
                       TagLib::ID3v2::v4);
    }
    if (format == TagLibTagger::FMT_Mpeg || format == TagLibTagger::FMT_Aac) {
        auto* f = static_cast<TagLib::MPEG::File*>(o.file.get());
        int tags = TagLib::MPEG::File::ID3v2;
        if (f->hasID3v1Tag()) tags |= TagLib::MPEG::File::ID3v1;
        if (f->hasAPETag()) tags |= TagLib::MPEG::File::APE;
        return f->save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
    }
    return o.file->save();
}

// Writes through a copy in the same folder that replaces the file only once it is
// complete, so a crash or a failed save never leaves a half-written media file. Files
// with several hard links, and files in folders we cannot write, are changed in place.
bool RewriteSafely(const std::string& path, const std::function<bool(const std::string&)>& writeTags) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return writeTags(path);
    const std::string real = resolved;
    free(resolved);
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) return writeTags(real);
    const size_t slash = real.rfind('/');
    std::string tmpl = real.substr(0, slash + 1) + ".harmoria-tag-XXXXXX";
    int out = mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) return writeTags(real);
    const std::string temp = tmpl;
    bool copied = false;
    int in = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        copied = true;
        off_t left = st.st_size;
        while (left > 0) {
            ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                char buf[1 << 16];
                n = read(in, buf, sizeof buf);
                if (n > 0 && write(out, buf, static_cast<size_t>(n)) != n) n = -1;
            }
            if (n <= 0) {
                copied = n == 0 && left == 0;
                break;
            }
            left -= n;
        }
        close(in);
    }
    if (copied) {
        if (fchmod(out, st.st_mode & 07777) != 0) { /* keep the temp file's mode */ }
        if (fchown(out, st.st_uid, st.st_gid) != 0) { /* only root may give files away */ }
    }
    close(out);
    if (!copied) {  // e.g. a full disk: the file itself stays untouched
        unlink(temp.c_str());
        return false;
    }
    if (!writeTags(temp)) {
        unlink(temp.c_str());
        return false;
    }
    int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    if (rename(temp.c_str(), real.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// ---- Loudness gains ------------------------------------------------------------------
// Every container keeps them as texts under these names ("-6.50 dB", "0.988831"); only
// the letter case differs between writers, so names are compared upper-cased. Opus
// keeps its own R128_TRACK_GAIN / R128_ALBUM_GAIN instead: whole numbers of 1/256 dB to
// -23 LUFS, 5 dB below the ReplayGain reference, and no peaks.
constexpr const char* kGainKeys[4] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                      "REPLAYGAIN_ALBUM_PEAK"};
constexpr const char* kMp4FreeformPrefix = "----:com.apple.iTunes:";
constexpr double kR128Offset = 5.0;  // ReplayGain gain = R128 gain + 5 dB

std::optional<double>& GainField(ReplayGainInfo& info, int i) {
    switch (i) {
    case 0: return info.trackGain;
    case 1: return info.trackPeak;
    case 2: return info.albumGain;
    default: return info.albumPeak;
    }
}

const std::optional<double>& GainField(const ReplayGainInfo& info, int i) {
    return GainField(const_cast<ReplayGainInfo&>(info), i);
}

// A decimal number at the start of the text (spaces and a '+' allowed before it, a unit
// after it), read the same whatever the process's locale.
std::optional<double> LeadingDecimal(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return std::nullopt;
    if (text[i] == '+') ++i;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Gains beyond +-60 dB and negative or absurd peaks are damaged tags, not loudness.
std::optional<double> ParseGainText(const String& text, bool peak) {
    std::optional<double> v = LeadingDecimal(ToUtf8(text));
    if (!v) return std::nullopt;
    if (peak ? (*v < 0 || *v > 100) : std::fabs(*v) > 60) return std::nullopt;
    return v;
}

String FixedText(double v, int decimals, const char* unit) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 8, v, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return String();
    std::string text(buf, end);
    return FromUtf8(text + unit);
}

// Lower-case names, as MP4 and WMA writers spell them.
String LowerAscii(const String& s) {
    std::string t = ToUtf8(s);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return FromUtf8(t);
}

String GainText(int i, double v) { return (i % 2) ? FixedText(v, 6, "") : FixedText(v, 2, " dB"); }

// The Q7.8 text of an Opus R128 gain, or an empty text when out of its range.
String R128Text(double replayGainDb) {
    const long q = std::lround((replayGainDb - kR128Offset) * 256.0);
    if (q < -32768 || q > 32767) return String();
    return String::number(static_cast<int>(q));
}

std::optional<double> ParseR128(const String& text) {
    const std::string t = ToUtf8(text);
    size_t i = t.find_first_not_of(" \t");
    if (i == std::string::npos) return std::nullopt;
    if (t[i] == '+') ++i;
    int q = 0;
    auto [end, ec] = std::from_chars(t.data() + i, t.data() + t.size(), q);
    if (ec != std::errc() || q < -32768 || q > 32767) return std::nullopt;
    return q / 256.0 + kR128Offset;
}

String Id3v2UserText(TagLib::ID3v2::Tag* tag, const String& key) {
    for (TagLib::ID3v2::Frame* f : tag->frameList("TXXX")) {
        auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(f);
        if (!txxx || txxx->description().upper() != key) continue;
        const TagLib::StringList fields = txxx->fieldList();
        if (fields.size() >= 2) return fields[1];
    }
    return String();
}

void SetId3v2UserText(TagLib::ID3v2::Tag* tag, const String& key, const String& value) {
    std::vector<TagLib::ID3v2::Frame*> old;
    for (TagLib::ID3v2::Frame* f : tag->frameList("TXXX")) {
        auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(f);
        if (txxx && txxx->description().upper() == key) old.push_back(f);
    }
    for (TagLib::ID3v2::Frame* f : old) tag->removeFrame(f, true);
    if (value.isEmpty()) return;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(String::UTF8);
    frame->setDescription(key);
    frame->setText(value);
    tag->addFrame(frame);
}

// MP4 freeform names compare without regard to case: writers differ in it.
std::vector<String> Mp4KeysLike(TagLib::MP4::Tag* t, const String& name) {
    std::vector<String> keys;
    const String wanted = (String(kMp4FreeformPrefix) + name).upper();
    for (const auto& [key, item] : t->itemMap())
        if (key.upper() == wanted) keys.push_back(key);
    return keys;
}

String AsfText(TagLib::ASF::Tag* t, const String& name) {
    for (const auto& [key, list] : t->attributeListMap())
        if (key.upper() == name && !list.isEmpty()) return list.front().toString();
    return String();
}

void SetAsfText(TagLib::ASF::Tag* t, const String& name, const String& value) {
    std::vector<String> old;
    for (const auto& [key, list] : t->attributeListMap())
        if (key.upper() == name) old.push_back(key);
    for (const String& key : old) t->removeItem(key);
    if (!value.isEmpty()) t->setAttribute(LowerAscii(name), TagLib::ASF::Attribute(value));
}

// The tags of an opened file that keep the gains: the ones Open found, plus the Xiph
// comment of a FLAC file and the APE tag of Musepack (and, for reading, of an MP3).
void FindGainTags(OpenedFile& o, bool forWriting) {
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(o.file.get()); flac && !o.xiph)
        o.xiph = flac->xiphComment(forWriting);
    if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(o.file.get()); mpc && !o.ape) o.ape = mpc->APETag(forWriting);
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(o.file.get()); mpeg && !o.ape && !forWriting && mpeg->hasAPETag())
        o.ape = mpeg->APETag(false);
}
}  // namespace

TagLibTagger::Format TagLibTagger::FormatOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FMT_None;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    static const std::pair<const char*, Format> table[] = {
        {"ogg", FMT_Ogg},      {"mp3", FMT_Mpeg},      {"mp2", FMT_Mpeg},     {"flac", FMT_Flac},
        {"mpc", FMT_Mpc},      {"wma", FMT_Asf},       {"aac", FMT_Aac},      {"m4a", FMT_Mp4},
        {"m4b", FMT_Mp4},      {"m4p", FMT_Mp4},       {"m4r", FMT_Mp4},      {"mp4", FMT_Mp4},
        {"3g2", FMT_Mp4},      {"opus", FMT_Opus},     {"spx", FMT_Speex},    {"oga", FMT_OggFlac},
        {"wv", FMT_WavPack},   {"ape", FMT_Ape},       {"tta", FMT_TrueAudio}, {"aif", FMT_Aiff},
        {"aiff", FMT_Aiff},    {"aifc", FMT_Aiff},     {"wav", FMT_Wav},      {"mod", FMT_Mod},
        {"s3m", FMT_S3m},      {"it", FMT_It},         {"xm", FMT_Xm},
    };
    for (const auto& [name, format] : table)
        if (ext == name) return format;
    return FMT_None;
}

bool TagLibTagger::HasLyricsAndRating(Format format) {
    switch (format) {
    case FMT_None: case FMT_Flac: case FMT_Mpc:
    case FMT_Mod: case FMT_S3m: case FMT_It: case FMT_Xm:
        return false;
    default:
        return true;
    }
}

unsigned int TagLibTagger::WritableFields(Format format) {
    if (format == FMT_None) return 0;
    if (IsModule(format)) return TIF_Title;  // a module keeps only its song name
    if (!HasLyricsAndRating(format)) return TIF_WritableMask & ~static_cast<unsigned int>(TIF_Lyrics | TIF_Rating);
    return TIF_WritableMask;
}

bool TagLibTagger::GivesLength(Format format) { return format != FMT_None && !IsModule(format); }

unsigned int TagLibTagger::Read(const std::string& path, TagInfo& info, bool* opened) {
    unsigned int mask = 0;
    if (opened) *opened = false;
    const Format format = FormatOf(path);
    try {
        OpenedFile o = Open(path, format, false);
        if (!o.file) {
            PlatformLog::Write("@1 TagLibTagger::Read. FileRef Failed on: %s\r\n", path.c_str());
            return 0;
        }
        if (!o.tag) {
            PlatformLog::Write("@1 TagLibTagger::Read. Get tag failed on: %s\r\n", path.c_str());
            return 0;
        }
        if (opened) *opened = true;
        // A WAV file's INFO list fills what its ID3v2 chunk leaves empty.
        const auto Text = [&](String (TagLib::Tag::*get)() const) {
            String v = (o.tag->*get)();
            return v.isEmpty() && o.mirror ? (o.mirror->*get)() : v;
        };
        const auto Number = [&](unsigned int (TagLib::Tag::*get)() const) {
            unsigned int v = (o.tag->*get)();
            return v == 0 && o.mirror ? (o.mirror->*get)() : v;
        };
        info.Title = ToUtf8(Text(&TagLib::Tag::title));
        if (!info.Title.empty()) mask |= TIF_Title;
        if (IsModule(o.format)) {
            // Nothing but the song name: TagLib offers the sample names as the comment.
            if (mask == 0) PlatformLog::Write("@1 TagLibTagger::Read Failed ON: %s\r\n", path.c_str());
            return mask;
        }
        info.Artist = ToUtf8(Text(&TagLib::Tag::artist));
        if (!info.Artist.empty()) mask |= TIF_Artist;
        info.Album = ToUtf8(Text(&TagLib::Tag::album));
        if (!info.Album.empty()) mask |= TIF_Album;
        info.Comment = ToUtf8(Text(&TagLib::Tag::comment));
        if (!info.Comment.empty()) mask |= TIF_Comment;
        info.Genre = ToUtf8(Text(&TagLib::Tag::genre));
        if (!info.Genre.empty()) mask |= TIF_Genre;

        String lyrics;
        String rating;
        if (o.id3v2) {
            lyrics = Id3v2Lyrics(o.id3v2);
            rating = Id3v2Rating(o.id3v2);
        } else if (o.xiph) {
            lyrics = XiphLyrics(o.xiph);
            rating = FirstXiphValue(o.xiph, "RATING");
        } else if (o.asf) {
            lyrics = AsfLyrics(o.asf);
            rating = o.asf->rating();
        } else if (o.mp4) {
            lyrics = Mp4Text(o.mp4, kMp4Lyrics);
            rating = Mp4Text(o.mp4, kMp4Rating);
        } else if (o.ape) {
            lyrics = ApeText(o.ape, "LYRICS");
            rating = ApeText(o.ape, "RATING");
        }
        info.Lyrics = ToUtf8(lyrics);
        if (!info.Lyrics.empty()) mask |= TIF_Lyrics;
        info.Year = static_cast<int>(std::min<unsigned int>(Number(&TagLib::Tag::year), INT_MAX));
        if (info.Year > 0) mask |= TIF_Year;
        info.TrackNo = static_cast<int>(std::min<unsigned int>(Number(&TagLib::Tag::track), INT_MAX));
        if (info.TrackNo > 0) mask |= TIF_TrackNo;
        info.Rating = LeadingNumber(ToUtf8(rating), true);
        if (info.Rating > 0) mask |= TIF_Rating;

        if (const TagLib::AudioProperties* props = o.file->audioProperties()) {
            if (props->lengthInSeconds() > 0) {
                info.Duration = static_cast<unsigned int>(props->lengthInSeconds());
                mask |= TIF_Duration;
            }
            if (props->bitrate() > 0) {
                info.Bitrate = static_cast<unsigned int>(props->bitrate());
                mask |= TIF_Bitrate;
            }
        }
    } catch (const std::exception&) {
        PlatformLog::Write("@1 TagLibTagger::Read Exception***\r\n");
    }
    if (mask == 0) PlatformLog::Write("@1 TagLibTagger::Read Failed ON: %s\r\n", path.c_str());
    return mask;
}

unsigned int TagLibTagger::Write(const std::string& path, const TagInfo& info) {
    const unsigned int fields = info.ValidFields & TIF_WritableMask;
    if (info.ValidFields == 0) {
        PlatformLog::Write("@3 TagLibTagger::Write. No valid fields to tag\r\n");
        return 0;
    }
    if (fields == 0) return 0;  // only read-only bits: nothing to write
    const Format format = FormatOf(path);
    unsigned int written = 0;
    auto write = [&](const std::string& target) -> bool {
        OpenedFile o = Open(target, format, true);
        if (!o.file) {
            PlatformLog::Write("@1 TagLibTagger::Write. FileRef Failed\r\n");
            return false;
        }
        if (!o.tag) {
            PlatformLog::Write("@1 TagLibTagger::Write. Get tag failed\r\n");
            return false;
        }
        for (TagLib::Tag* t : {o.tag, o.mirror}) {
            if (!t) continue;
            if (written & TIF_Title) t->setTitle(FromUtf8(info.Title));
            if (written & TIF_Album) t->setAlbum(FromUtf8(info.Album));
            if (written & TIF_Artist) t->setArtist(FromUtf8(info.Artist));
            if (written & TIF_Year) t->setYear(info.Year > 0 ? static_cast<unsigned int>(info.Year) : 0);
            if (written & TIF_Comment) t->setComment(FromUtf8(info.Comment));
            if (written & TIF_TrackNo) t->setTrack(info.TrackNo > 0 ? static_cast<unsigned int>(info.TrackNo) : 0);
            if (written & TIF_Genre) t->setGenre(FromUtf8(info.Genre));
        }
        if (written & TIF_Lyrics) {
            const String text = FromUtf8(info.Lyrics);
            if (o.id3v2) SetId3v2Lyrics(o.id3v2, text);
            else if (o.xiph) SetXiphLyrics(o.xiph, text);
            else if (o.asf) SetAsfLyrics(o.asf, text);
            else if (o.mp4) SetMp4Text(o.mp4, kMp4Lyrics, text);
            else if (o.ape) SetApeText(o.ape, "LYRICS", text);
        }
        if (written & TIF_Rating) {
            const String text = String::number(std::clamp(info.Rating, 0, 255));
            if (o.id3v2) SetId3v2Rating(o.id3v2, text);
            else if (o.xiph) SetXiphValue(o.xiph, "RATING", text);
            else if (o.asf) o.asf->setRating(text);
            else if (o.mp4) SetMp4Text(o.mp4, kMp4Rating, text);
            else if (o.ape) SetApeText(o.ape, "RATING", text);
        }
        if (!Save(o, o.format)) {
            PlatformLog::Write("@1 TagLibTagger::Write. Save tag failed\r\n");
            return false;
        }
        return true;
    };
    try {
        if (format == FMT_None) {
            PlatformLog::Write("@1 TagLibTagger::Write. FileRef Failed\r\n");
            return 0;
        }
        // Only what the container can hold is written (and reported).
        written = fields & WritableFields(format);
        if (written == 0) return 0;  // nothing this container can hold: leave the file alone
        if (!RewriteSafely(path, write)) return 0;
    } catch (const std::exception&) {
        PlatformLog::Write("@1 TagLibTagger::Write. Exception***\r\n");
        return 0;
    }
    return written;
}

bool TagLibTagger::ReadReplayGain(const std::string& path, ReplayGainInfo& info) {
    info = ReplayGainInfo();
    const Format format = FormatOf(path);
    if (format == FMT_None || IsModule(format)) return false;
    try {
        OpenedFile o = Open(path, format, false);
        if (!o.file) return false;
        FindGainTags(o, false);
        for (int i = 0; i < 4; ++i) {
            const String key = kGainKeys[i];
            String text;
            if (o.id3v2) text = Id3v2UserText(o.id3v2, key);
            if (text.isEmpty() && o.xiph) text = FirstXiphValue(o.xiph, kGainKeys[i]);
            if (text.isEmpty() && o.mp4)
                for (const String& k : Mp4KeysLike(o.mp4, kGainKeys[i]))
                    if (text.isEmpty()) text = Mp4Text(o.mp4, k.toCString(true));
            if (text.isEmpty() && o.asf) text = AsfText(o.asf, key);
            if (text.isEmpty() && o.ape) text = ApeText(o.ape, kGainKeys[i]);
            if (!text.isEmpty()) GainField(info, i) = ParseGainText(text, i % 2 == 1);
        }
        if (o.format == FMT_Opus && o.xiph) {
            // Opus's own gains win over any ReplayGain texts another writer left there.
            if (auto g = ParseR128(FirstXiphValue(o.xiph, "R128_TRACK_GAIN"))) info.trackGain = g;
            if (auto g = ParseR128(FirstXiphValue(o.xiph, "R128_ALBUM_GAIN"))) info.albumGain = g;
        }
        return true;
    } catch (const std::exception&) {
        PlatformLog::Write("@1 TagLibTagger::ReadReplayGain Exception***\r\n");
    }
    return false;
}

bool TagLibTagger::WriteReplayGain(const std::string& path, const ReplayGainInfo& info) {
    const Format format = FormatOf(path);
    if (format == FMT_None || IsModule(format) || info.Empty()) return false;
    auto write = [&](const std::string& target) -> bool {
        OpenedFile o = Open(target, format, true);
        if (!o.file) {
            PlatformLog::Write("@1 TagLibTagger::WriteReplayGain. Cannot open %s\r\n", target.c_str());
            return false;
        }
        FindGainTags(o, true);
        if (o.format == FMT_Opus) {
            if (!o.xiph) return false;
            if (info.trackGain) SetXiphValue(o.xiph, "R128_TRACK_GAIN", R128Text(*info.trackGain));
            if (info.albumGain) SetXiphValue(o.xiph, "R128_ALBUM_GAIN", R128Text(*info.albumGain));
            // Opus readers must not find a second, other gain.
            for (const char* key : kGainKeys) o.xiph->removeFields(key);
        } else {
            bool stored = false;
            for (int i = 0; i < 4; ++i) {
                const std::optional<double>& v = GainField(info, i);
                if (!v) continue;
                const String text = GainText(i, *v);
                const String key = kGainKeys[i];
                if (o.id3v2) SetId3v2UserText(o.id3v2, key, text);
                else if (o.xiph) SetXiphValue(o.xiph, kGainKeys[i], text);
                else if (o.mp4) {
                    for (const String& k : Mp4KeysLike(o.mp4, key)) o.mp4->removeItem(k);
                    SetMp4Text(o.mp4, (String(kMp4FreeformPrefix) + LowerAscii(key)).toCString(true), text);
                } else if (o.asf) SetAsfText(o.asf, key, text);
                else if (o.ape) SetApeText(o.ape, kGainKeys[i], text);
                else continue;
                stored = true;
            }
            if (!stored) return false;
        }
        if (!Save(o, o.format)) {
            PlatformLog::Write("@1 TagLibTagger::WriteReplayGain. Save tag failed\r\n");
            return false;
        }
        return true;
    };
    try {
        return RewriteSafely(path, write);
    } catch (const std::exception&) {
        PlatformLog::Write("@1 TagLibTagger::WriteReplayGain. Exception***\r\n");
    }
    return false;
}
