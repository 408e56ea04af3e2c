/*
 * Wraps a raw POPM body in a synchsafe-sized ID3v2 frame header, so the body is stored and
 * rendered back unchanged.
 */
#include "platform/taglib/RawPopmFrame.h"

#include <taglib/id3v2synchdata.h>

RawPopmFrame::RawPopmFrame(const TagLib::ByteVector& body) : Frame(FrameData(body)) { setData(FrameData(body)); }

TagLib::ByteVector RawPopmFrame::FrameData(const TagLib::ByteVector& body) {
    return TagLib::ByteVector("POPM") + TagLib::ID3v2::SynchData::fromUInt(body.size()) + TagLib::ByteVector(2, '\0') +
           body;
}
