/*
 * Checks how TagManagerOptions loads, limits and saves its settings, and how FilterWriteMask drops
 * the fields the options turn off. Load runs several times on one MemorySettings whose values map
 * the test edits between calls.
 */
#include <gtest/gtest.h>

#include "platform/taglib/TagInfo.h"
#include "support/MemorySettings.h"
#include "tagging/TagManagerOptions.h"

using testsupport::MemorySettings;

namespace {

TEST(TagManagerOptions, DefaultsAndWriterPolicy) {
    MemorySettings settings;
    TagManagerOptions o;
    o.Load(settings);
    EXPECT_TRUE(o.enabled && o.comments && o.lyrics);
    EXPECT_FALSE(o.rating);
    EXPECT_EQ(o.autoDepth, 50);
    EXPECT_EQ(o.manualDepth, 100);
    // Rating is off by default: it is taken out of the mask.
    EXPECT_EQ(o.FilterWriteMask(0x0FFF), 0x01FFu & ~static_cast<unsigned int>(TIF_Rating));

    // Out-of-range depths end up in range: 250 for Manually gives 100 and -5 for Auto gives 0.
    // With Lyrics and Comments at "0" and Rating at "1", only Rating and Title of the requested
    // mask survive.
    settings.values = {{"TagManager/Lyrics", "0"}, {"TagManager/Comments", "0"}, {"TagManager/Rating", "1"},
                       {"TagManager/Manually", "250"}, {"TagManager/Auto", "-5"}};
    o.Load(settings);
    EXPECT_EQ(o.manualDepth, 100);
    EXPECT_EQ(o.autoDepth, 0);
    EXPECT_EQ(o.FilterWriteMask(TIF_Lyrics | TIF_Comment | TIF_Rating | TIF_Title),
              static_cast<unsigned int>(TIF_Rating | TIF_Title));
    // Adding Enabled "0" keeps the other keys in the map, and the disabled options let no field
    // through at all.
    settings.values["TagManager/Enabled"] = "0";
    o.Load(settings);
    EXPECT_EQ(o.FilterWriteMask(TIF_Title), 0u);

    MemorySettings saved;
    o.Save(saved);
    EXPECT_EQ(saved.values["TagManager/Enabled"], "0");
    EXPECT_EQ(saved.values["TagManager/Manually"], "100");
}

}  // namespace
