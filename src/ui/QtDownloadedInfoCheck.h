#pragma once
// The desktop program's answer to "keep these downloaded lyrics or tablatures?": the
// "Downloaded Info Check" dialog over the active window.
#include "info/IDownloadedInfoCheck.h"

class QtDownloadedInfoCheck : public IDownloadedInfoCheck {
public:
    Answer Ask(Question& question) override;
};
