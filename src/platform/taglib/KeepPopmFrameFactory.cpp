#include "platform/taglib/KeepPopmFrameFactory.h"

#include <taglib/id3v2frame.h>

KeepPopmFrameFactory* KeepPopmFrameFactory::Instance() {
    static KeepPopmFrameFactory factory;
    return &factory;
}

KeepPopmFrameFactory::KeepPopmFrameFactory() { setDefaultTextEncoding(TagLib::String::UTF8); }

bool KeepPopmFrameFactory::updateFrame(HeaderPtr header) const {
    if (header->frameID() == "POPM") return false;  // kept as an unknown frame with its raw body
    return FrameFactory::updateFrame(header);
}
