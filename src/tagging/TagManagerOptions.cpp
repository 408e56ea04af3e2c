#include "tagging/TagManagerOptions.h"

#include <algorithm>

#include "core/AppSettings.h"
#include "platform/taglib/TagInfo.h"

void TagManagerOptions::Load(AppSettings& s) {
    // A default-constructed instance supplies the defaults for missing keys.
    const TagManagerOptions d;
    auto read = [&](const char* key, int def) {
        int v = def;
        // If ReadInt reports failure, the default is used whatever it left in v.
        if (!s.ReadInt(Section, key, v, def)) v = def;
        return v;
    };
    enabled = read("Enabled", d.enabled ? 1 : 0) != 0;
    comments = read("Comments", d.comments ? 1 : 0) != 0;
    lyrics = read("Lyrics", d.lyrics ? 1 : 0) != 0;
    rating = read("Rating", d.rating ? 1 : 0) != 0;
    // Stored depths are clamped to 0-100, so 150 reads as 100.
    autoDepth = std::clamp(read("Auto", d.autoDepth), 0, 100);
    manualDepth = std::clamp(read("Manually", d.manualDepth), 0, 100);
}

void TagManagerOptions::Save(AppSettings& s) const {
    s.WriteInt(Section, "Enabled", enabled ? 1 : 0);
    s.WriteInt(Section, "Comments", comments ? 1 : 0);
    s.WriteInt(Section, "Lyrics", lyrics ? 1 : 0);
    s.WriteInt(Section, "Rating", rating ? 1 : 0);
    s.WriteInt(Section, "Auto", autoDepth);
    s.WriteInt(Section, "Manually", manualDepth);
}

unsigned int TagManagerOptions::FilterWriteMask(unsigned int mask) const {
    // With the tag manager disabled, no field is written.
    if (!enabled) return 0;
    if (!comments) mask &= ~static_cast<unsigned int>(TIF_Comment);
    if (!lyrics) mask &= ~static_cast<unsigned int>(TIF_Lyrics);
    if (!rating) mask &= ~static_cast<unsigned int>(TIF_Rating);
    // Whatever bits remain are limited to the writable fields.
    return mask & TIF_WritableMask;
}
