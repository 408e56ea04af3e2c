// A skin's colours file ("colors.ini"): details, colours, picture names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "appearance/CtrlColorSet.h"
#include "appearance/SkinColor.h"
#include "appearance/SkinManager.h"
#include "support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch& scratch = FuzzScratch::Get();
    // The colours file is rewritten on every run, while the picture below is written only once per
    // process.
    scratch.Write("skins/fuzzed/colors.ini", data, size);
    // The static initializer runs once, so pic.png exists in the skin folder for every later run's
    // picture lookup.
    static const bool ready = [&] {
        scratch.Write("skins/fuzzed/pic.png", std::string("\x89PNG\r\n\x1a\n"));
        return true;
    }();
    (void)ready;
    SkinManager skins;
    skins.SetSkinsFolder(scratch.Folder() + "/skins");
    // Inputs the skin loader rejects end the run here, so the lookups below only see loaded skins.
    if (!skins.LoadSkin("fuzzed")) return 0;
    SkinManager::FormatDetails(skins.GetCurrentSkin());
    // Each section is crossed with each key, the empty key included, with 0x123456 as the fallback
    // colour.
    for (const char* section : {"Main", "Fuzz", "General", "Details"})
        for (const char* key : {"Background", "Text", "a", "Name", ""})
            skins.GetColor(section, key, 0x123456);
    for (const char* picture : {"Background", "pic", "a", ""}) skins.GetPicturePath(picture);
    const std::string text(reinterpret_cast<const char*>(data), size);
    CtrlColor color = 0;
    // Any text that Parse accepts must Format back to exactly seven characters.
    if (SkinColor::Parse(text, color) && SkinColor::Format(color).size() != 7) __builtin_trap();
    return 0;
}
