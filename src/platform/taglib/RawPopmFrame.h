#pragma once
// A "POPM" frame written back byte for byte (one our rule calls invalid).
#include <taglib/id3v2frame.h>

class RawPopmFrame : public TagLib::ID3v2::Frame {
public:
    explicit RawPopmFrame(const TagLib::ByteVector& body);
    TagLib::String toString() const override { return TagLib::String(); }

protected:
    void parseFields(const TagLib::ByteVector& data) override { m_body = data; }
    TagLib::ByteVector renderFields() const override { return m_body; }

private:
    static TagLib::ByteVector FrameData(const TagLib::ByteVector& body);
    TagLib::ByteVector m_body;
};
