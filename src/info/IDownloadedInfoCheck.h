#pragma once
// The question asked before downloaded lyrics or tablatures are kept (and lyrics written
// into the track's file). The desktop program answers it with a dialog; without anyone to
// ask, nothing downloaded is kept unless the user chose once to accept everything.
#include <string>

class IDownloadedInfoCheck {
public:
    enum Answer { Accept = 0, TryAgain = 1, Cancel = 2 };
    struct Question {
        int storedKind = 0;          // 4 lyrics, 6 tablatures (shown in the fixed-pitch font)
        std::string caption;         // "Lyrics" / "Tablatures"
        std::string header;          // title, artist and provider, lines split by "\r\n"
        std::string text;            // the downloaded text; comes back as the user left it
        bool doNotAskAgain = false;  // the check box, as the user left it
    };

    virtual ~IDownloadedInfoCheck() = default;
    // Shows the text and waits for the answer (a modal dialog runs a message loop). Closing
    // the dialog answers Cancel.
    virtual Answer Ask(Question& question) = 0;
};
