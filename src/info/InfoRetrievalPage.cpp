/*
 * Moves the information-retrieval options between the option table and the settings file and this
 * page's fields. Load fills the fields, and Apply writes them back after clamping the delay.
 */
#include "info/InfoRetrievalPage.h"

#include <cstdlib>

#include "core/AppSettings.h"
#include "core/OptionTable.h"
#include "info/InfoDownloadManager.h"
#include "info/LocalPictureManager.h"

void InfoRetrievalPage::Load(const std::function<int(int option)>& getOption, AppSettings* settings) {
    activationDelay = std::to_string(getOption(OPT_IM_ActivationDelay));
    artistBiography = getOption(OPT_IM_AutoDlArtistBio) != 0;
    artistPicture = getOption(OPT_IM_AutoDlArtistPicture) != 0;
    albumPicture = getOption(OPT_IM_AutoDlAlbumPicture) != 0;
    albumReview = getOption(OPT_IM_AutoDlAlbumReview) != 0;
    useFolderImages = getOption(OPT_IM_UseFolderImages) != 0;
    // The box is checked unless settings exist and hold the standing choice to accept texts
    // unseen.
    confirmDownloadedTexts = !settings || !InfoDownloadManager::ReadStandingChoice(*settings);
    // sources is indexed by request kind 1..6, and element 0 is never used.
    for (int kind = 1; kind <= 6; ++kind)
        sources[size_t(kind)] = settings ? InfoDownloadManager::ProviderFromSettings(*settings, kind) : std::string();
}

void InfoRetrievalPage::Apply(const std::function<void(int option, int value)>& setOption,
                              LocalPictureManager* pictures, AppSettings* settings) const {
    // Only the first MaxDelayChars characters are parsed. Text that is not a number gives 0, which
    // becomes 1, and "999" becomes 60.
    std::string digits = activationDelay.substr(0, MaxDelayChars);
    // Numbers beyond an int are simply "above 60".
    long long delay = std::strtoll(digits.c_str(), nullptr, 10);
    delay = delay < 1 ? 1 : delay > 60 ? 60 : delay;
    setOption(OPT_IM_ActivationDelay, InfoDownloadManager::ClampActivationDelay(static_cast<int>(delay)));
    setOption(OPT_IM_AutoDlArtistBio, artistBiography ? 1 : 0);
    setOption(OPT_IM_AutoDlArtistPicture, artistPicture ? 1 : 0);
    setOption(OPT_IM_AutoDlAlbumPicture, albumPicture ? 1 : 0);
    setOption(OPT_IM_AutoDlAlbumReview, albumReview ? 1 : 0);
    setOption(OPT_IM_UseFolderImages, useFolderImages ? 1 : 0);
    if (pictures) pictures->SetUseFolderImages(useFolderImages);
    if (settings) {
        InfoDownloadManager::WriteStandingChoice(*settings, !confirmDownloadedTexts);
        for (int kind = 1; kind <= 6; ++kind)
            if (!sources[size_t(kind)].empty())
                settings->WriteString("InfoManager", InfoDownloadManager::ProviderKey(kind), sources[size_t(kind)]);
    }
}
