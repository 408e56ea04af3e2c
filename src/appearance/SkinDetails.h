#pragma once
// What a skin's "colors.ini" says about the skin ("SkinDetails" section).
#include <string>

struct SkinDetails {
    std::string folderName;     // the skin's folder name: what LoadSkin takes
    std::string name;           // display name; the folder name when the file gives none
    std::string author;
    std::string version;
    std::string email;
    std::string description;
    std::string webSite;
    std::string autoUpdateURL;
    std::string path;           // full path of the skin's folder (ends without "/")
};
