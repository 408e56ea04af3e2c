/*
 * Gathers the pictures embedded in a media file. Read checks that the path is a regular file and
 * opens it read-only through a TagLib stream and FileRef. Collect then picks the readers by the
 * file's concrete TagLib type. Each From helper walks one kind of tag and passes bytes, MIME type
 * and picture type to Add. Any exception empties the result and is logged; front covers are then
 * moved ahead.
 */
#include "platform/taglib/TagLibPictures.h"

#include <algorithm>
#include <exception>
#include <sys/stat.h>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "platform/log/PlatformLog.h"

namespace {
using Picture = TagLibPictures::Picture;
using TagLib::ByteVector;

// Copies exactly size() bytes, so zero bytes inside the image data are kept.
std::string Bytes(const ByteVector& v) { return std::string(v.data(), v.size()); }

// Entries without data are dropped here, which keeps every Picture's data non-empty; the MIME text
// is converted to UTF-8.
void Add(std::vector<Picture>& out, const ByteVector& data, const TagLib::String& mime, int type) {
    if (data.isEmpty()) return;
    Picture p;
    p.data = Bytes(data);
    p.mimeType = mime.to8Bit(true);
    p.type = type;
    out.push_back(std::move(p));
}

void FromId3v2(std::vector<Picture>& out, TagLib::ID3v2::Tag* tag) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        // A frame in the APIC list that is not an AttachedPictureFrame is skipped.
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        // "-->" marks a link to a picture elsewhere, not a picture.
        if (apic && apic->mimeType() != "-->") Add(out, apic->picture(), apic->mimeType(), apic->type());
    }
}

void FromFlacPictures(std::vector<Picture>& out, const TagLib::List<TagLib::FLAC::Picture*>& list) {
    for (const TagLib::FLAC::Picture* pic : list)
        if (pic && pic->mimeType() != "-->") Add(out, pic->data(), pic->mimeType(), pic->type());
}

void FromXiph(std::vector<Picture>& out, TagLib::Ogg::XiphComment* tag) {
    if (tag) FromFlacPictures(out, tag->pictureList());
}

void FromApe(std::vector<Picture>& out, TagLib::APE::Tag* tag) {
    if (!tag) return;
    for (const auto& entry : tag->itemListMap()) {
        // Upper-casing makes the key match regardless of case, and rfind at position 0 is a prefix
        // test: "Cover Art (Front)" becomes a front cover, while "Cover Art (Artist)" counts as
        // PT_Other.
        const std::string key = entry.first.upper().to8Bit(true);
        if (key.rfind("COVER ART (", 0) != 0 || entry.second.type() != TagLib::APE::Item::Binary) continue;
        // The value is a file name ended by a zero byte, then the picture.
        const ByteVector value = entry.second.binaryData();
        const int zero = value.find(ByteVector(1, '\0'));
        // Without the zero byte the whole item is skipped.
        if (zero < 0) continue;
        const int type = key == "COVER ART (FRONT)"  ? TagLibPictures::PT_FrontCover
                         : key == "COVER ART (BACK)" ? TagLibPictures::PT_BackCover
                                                     : TagLibPictures::PT_Other;
        // For "a.jpg" followed by a zero byte and the image, zero is 5 and the picture starts at
        // byte 6. APE stores no MIME type, so it stays empty.
        Add(out, value.mid(zero + 1), TagLib::String(), type);
    }
}

void FromMp4(std::vector<Picture>& out, TagLib::MP4::Tag* tag) {
    if (!tag || !tag->contains("covr")) return;
    for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
        // Any other format gives an empty MIME type rather than skipping the cover.
        const char* mime = art.format() == TagLib::MP4::CoverArt::JPEG  ? "image/jpeg"
                           : art.format() == TagLib::MP4::CoverArt::PNG ? "image/png"
                           : art.format() == TagLib::MP4::CoverArt::GIF ? "image/gif"
                           : art.format() == TagLib::MP4::CoverArt::BMP ? "image/bmp"
                                                                        : "";
        // The container has no picture types; its covers are front covers by convention.
        Add(out, art.data(), mime, TagLibPictures::PT_FrontCover);
    }
}

void FromAsf(std::vector<Picture>& out, TagLib::ASF::Tag* tag) {
    if (!tag || !tag->contains("WM/Picture")) return;
    for (const TagLib::ASF::Attribute& attr : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture pic = attr.toPicture();
        if (pic.isValid()) Add(out, pic.picture(), pic.mimeType(), pic.type());
    }
}

// Exactly one branch runs, chosen by the file's concrete TagLib type; MP3 files are read for both
// ID3v2 and APE pictures.
void Collect(std::vector<Picture>& out, TagLib::File* file) {
    using namespace TagLib;
    if (auto* f = dynamic_cast<MPEG::File*>(file)) {
        FromId3v2(out, f->ID3v2Tag());
        FromApe(out, f->APETag());
    } else if (auto* f = dynamic_cast<FLAC::File*>(file)) {
        FromFlacPictures(out, f->pictureList());
        // The Xiph comment is consulted only when the FLAC picture blocks yielded nothing.
        if (out.empty()) FromXiph(out, f->xiphComment());
    } else if (auto* f = dynamic_cast<MP4::File*>(file)) {
        FromMp4(out, f->tag());
    } else if (auto* f = dynamic_cast<RIFF::AIFF::File*>(file)) {
        FromId3v2(out, f->tag());
    } else if (auto* f = dynamic_cast<RIFF::WAV::File*>(file)) {
        FromId3v2(out, f->ID3v2Tag());
    } else if (auto* f = dynamic_cast<TrueAudio::File*>(file)) {
        FromId3v2(out, f->ID3v2Tag());
    } else if (auto* f = dynamic_cast<APE::File*>(file)) {
        FromApe(out, f->APETag());
    } else if (auto* f = dynamic_cast<WavPack::File*>(file)) {
        FromApe(out, f->APETag());
    } else if (auto* f = dynamic_cast<MPC::File*>(file)) {
        FromApe(out, f->APETag());
    } else if (auto* f = dynamic_cast<ASF::File*>(file)) {
        FromAsf(out, f->tag());
    } else {
        // Ogg Vorbis, Opus, Speex and Ogg FLAC keep a Xiph comment as their tag.
        FromXiph(out, dynamic_cast<Ogg::XiphComment*>(file->tag()));
    }
}
}  // namespace

std::vector<TagLibPictures::Picture> TagLibPictures::Read(const std::string& path) {
    std::vector<Picture> out;
    // Regular files only: opening a pipe would wait for a writer.
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
    try {
        // The second argument opens the file read-only. The stream is declared before ref, so it
        // outlives the FileRef that reads through it.
        TagLib::FileStream stream(path.c_str(), true);
        if (!stream.isOpen()) return out;
        // false asks for no audio properties, only the tags.
        TagLib::FileRef ref(&stream, false);
        if (ref.isNull() || !ref.file()->isValid()) return out;
        Collect(out, ref.file());
    } catch (const std::exception& e) {
        PlatformLog::Write("@1 TagLibPictures::Read. Exception on %s: %s\r\n", path.c_str(), e.what());
        // Pictures gathered before the exception are discarded, so the result is empty, never
        // partial.
        out.clear();
    } catch (...) {
        PlatformLog::Write("@1 TagLibPictures::Read. Exception on %s\r\n", path.c_str());
        out.clear();
    }
    // stable_partition keeps the order within each group: types 0, 3, 4, 3 become 3, 3, 0, 4.
    std::stable_partition(out.begin(), out.end(), [](const Picture& p) { return p.type == PT_FrontCover; });
    return out;
}
