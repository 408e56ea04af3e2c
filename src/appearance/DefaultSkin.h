#pragma once
// The built-in default skin ("Default", "Black - Orange"): the text of its "colors.ini",
// written out when no usable default skin is found at start.
class DefaultSkin {
public:
    static constexpr const char* FolderName = "Default";
    // The whole file: "SkinDetails", an empty line, then one section per skinnable window.
    static const char* Text();
};
