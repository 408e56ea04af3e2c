#pragma once
// What the "Information Retrieval" page of the options sheet shows and writes back, without
// the widgets: the activation delay, the four switches of automatic downloads and the use of
// folder images. The widget fills its controls from Load and calls Apply on OK.
#include <array>
#include <functional>
#include <string>

class AppSettings;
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
    // Off once the user chose "Do not ask again" and accepted downloaded lyrics or
    // tablatures: they are then kept (and lyrics written into files) unseen.
    bool confirmDownloadedTexts = true;
    // The provider id chosen per request kind (index 1..6; 0 unused): what automatic
    // requests and menu requests without a provider ask ([InfoManager] "<kind> source").
    std::array<std::string, 7> sources;

    // Fills the page from the option table (and the standing choice from the settings).
    void Load(const std::function<int(int option)>& getOption, AppSettings* settings = nullptr);
    // Writes the options back (the delay kept within 1..60 seconds); the picture manager,
    // when given, uses folder images or not from now on; the settings, when given, take the
    // standing choice.
    void Apply(const std::function<void(int option, int value)>& setOption, LocalPictureManager* pictures,
               AppSettings* settings = nullptr) const;
};
