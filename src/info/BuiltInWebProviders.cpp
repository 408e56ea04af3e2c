/*
 * Builds one instance of each built-in web provider, in registration order. Each one points at the
 * given address, or at the real service when that address is empty.
 */
#include "info/BuiltInWebProviders.h"

#include "info/AmazonProvider.h"
#include "info/CoverArtProvider.h"
#include "info/GoogleLyricsProvider.h"
#include "info/LastFMProvider.h"
#include "info/LrclibProvider.h"
#include "info/WikipediaProvider.h"

std::vector<std::unique_ptr<IInfoProvider>> BuiltInWebProviders::Make(AppSettings* settings,
                                                                        const Addresses& addresses) {
    std::vector<std::unique_ptr<IInfoProvider>> list;
    list.push_back(std::make_unique<GoogleLyricsProvider>(
        addresses.searchUrl.empty() ? std::string(GoogleLyricsProvider::DefaultSearchUrl) : addresses.searchUrl));
    list.push_back(std::make_unique<LastFMProvider>(addresses.lastFMSites));
    // The identifier is read from the settings once, here; a later change to the settings reaches
    // only providers made by a new call.
    list.push_back(std::make_unique<AmazonProvider>(
        addresses.amazonEndpoint.empty() ? std::string(AmazonProvider::DefaultEndpoint) : addresses.amazonEndpoint,
        AmazonProvider::SubscriptionIdFromSettings(settings)));
    list.push_back(std::make_unique<WikipediaProvider>(addresses.programLanguage, addresses.musicBrainzInterval));
    list.push_back(std::make_unique<CoverArtProvider>(addresses.musicBrainzInterval));
    list.push_back(std::make_unique<LrclibProvider>());
    return list;
}

// With default Addresses, every provider uses its real service and the encyclopedia interval is
// one second.
std::vector<std::unique_ptr<IInfoProvider>> BuiltInWebProviders::Make(AppSettings* settings) {
    return Make(settings, Addresses());
}
