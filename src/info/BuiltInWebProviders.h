#pragma once
// The built-in web providers, made for InfoProviderFactory::SetBuiltInProviderMaker in their
// registration order: "GOLY", "LAFM", "AMZN", then the open services' "WIKI", "MBCA", "LRCL".
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "info/IInfoProvider.h"

class AppSettings;

class BuiltInWebProviders {
public:
    // Where the providers go on the web; the defaults are the real services. Tests point
    // them at a server of their own.
    struct Addresses {
        std::string searchUrl;               // empty: GoogleLyricsProvider::DefaultSearchUrl
        std::vector<std::string> lastFMSites;  // empty: LastFMProvider::DefaultSites
        std::string amazonEndpoint;          // empty: AmazonProvider::DefaultEndpoint
        // Least time between two requests to the music encyclopedia (the service asks for 1 s).
        std::chrono::milliseconds musicBrainzInterval{1000};
        // The wiki code of the program's language ("de"...); empty function or text: English.
        std::function<std::string()> programLanguage;
    };

    // The Amazon identifier is read from the settings (section "Amazon", key
    // "SubscriptionId"; the built-in one when absent). settings may be null.
    static std::vector<std::unique_ptr<IInfoProvider>> Make(AppSettings* settings, const Addresses& addresses);
    static std::vector<std::unique_ptr<IInfoProvider>> Make(AppSettings* settings);
};
