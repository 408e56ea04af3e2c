#pragma once
// What the "Information Retrieval" page of the options sheet shows and writes back, without
// the widgets: the activation delay, the four switches of automatic downloads and the use of
// folder images. The widget fills its controls from Load and calls Apply on OK.
#include <functional>
#include <string>

class LocalPictureManager;

class InfoRetrievalPage {
public:
    // Longest number taken from the delay's edit box.
    static const size_t MaxDelayChars = 19;

    std::string activationDelay;  // the edit box, decimal text
    bool artistBiography = false;
    bool artistPicture = false;   // option 37, stored under the key "Album picture"
    bool albumPicture = false;    // option 36, stored under the key "Artist picture"
    bool albumReview = false;
    bool useFolderImages = false;

    // Fills the page from the option table.
    void Load(const std::function<int(int option)>& getOption);
    // Writes the options back (the delay kept within 1..60 seconds); the picture manager,
    // when given, uses folder images or not from now on.
    void Apply(const std::function<void(int option, int value)>& setOption, LocalPictureManager* pictures) const;
};
