// The layer's version word: the interface level stays in the high word whatever the
// build number, so the engines' check never refuses a layer for a large build.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/audio/AudioLibrary.h"

TEST(AudioLibraryVersion, TheBuildNeverSpillsIntoTheInterfaceLevel) {
    for (uint32_t build : {0u, 1u, 0xFFFFu, 0x10000u, 70000u, 0x12345678u, 0xFFFFFFFFu}) {
        uint32_t v = AudioLibrary::MakeVersion(build);
        EXPECT_EQ(AudioLibrary::kInterfaceLevel, v >> 16) << build;
        EXPECT_EQ(build & 0xFFFFu, v & 0xFFFFu) << build;
    }
    EXPECT_EQ(AudioLibrary::kInterfaceLevel, AudioLibrary::GetVersion() >> 16);
    EXPECT_EQ(AudioLibrary::kInterfaceLevel, AudioLibrary::GetFxVersion() >> 16);
}
