#pragma once
// ID3v2 frames as TagLib builds them, except "POPM": its body is kept raw, so our own
// rule decides which frames are valid, and frames we don't touch are written back as
// they were. New text frames are UTF-8 (converted by TagLib when saved as ID3v2.3).
#include <taglib/id3v2framefactory.h>

namespace taglib_detail {
template <typename T>
struct ArgumentOf;
template <typename C, typename R, typename A>
struct ArgumentOf<R (C::*)(A) const> {
    using type = A;
};
}  // namespace taglib_detail

class KeepPopmFrameFactory : public TagLib::ID3v2::FrameFactory {
public:
    static KeepPopmFrameFactory* Instance();

protected:
    // The frame header class is not public; take its type from the base's operation.
    using HeaderPtr = taglib_detail::ArgumentOf<decltype(&KeepPopmFrameFactory::updateFrame)>::type;

    KeepPopmFrameFactory();
    bool updateFrame(HeaderPtr header) const override;
};
