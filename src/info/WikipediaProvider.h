#pragma once
// "WIKI": artist biographies (kind 1) and artist pictures (kind 2) from the free
// encyclopedia's page summaries, in the user's language with English as the fallback. The
// artist's page is the one the open music encyclopedia links to (checked against its
// Wikidata item), else the page named after the artist when it is about a musician. The
// biography keeps its source link on its last line.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "info/ProviderTempFile.h"
#include "info/ServiceInfoProvider.h"

class WikipediaProvider : public ServiceInfoProvider {
public:
    static const char* const DefaultServer;       // "https://{lang}.wikipedia.org"
    static const char* const LanguageSetting;     // "Language" (a wiki code; empty: the program's)
    static const char* const ServerSetting;       // "Server"
    static const char* const MusicBrainzSetting;  // "MusicBrainz server"
    static const char* const SourceWord;          // "Source"

    // programLanguage: the wiki code of the program's language ("de"...), "" for English;
    // asked on the thread that clones the provider.
    explicit WikipediaProvider(std::function<std::string()> programLanguage = {},
                               std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

    IInfoProvider* Clone() override;
    bool GetNextResult(InfoResult& result) override;
    bool CanHandle(int kind) override { return kind == IRK_ArtistInfo || kind == IRK_ArtistPicture; }
    int GetIntSetting(int) override { return 0; }
    void SetIntSetting(int, int) override {}

    // The wiki code of a language by its English name ("German" -> "de"); "" when unknown.
    static std::string LanguageCode(const std::string& languageName);
    // The wiki code and the page title of a page address ("https://de.wikipedia.org/wiki/A_B"
    // -> "de", "A B"); false when it is not one.
    static bool ParsePageUrl(const std::string& url, std::string& language, std::string& title);
    // The languages tried in order: the chosen one, then English.
    std::vector<std::string> Languages() const;

    const std::string& GetTempFilePath() const { return m_tempFile->Path(); }

protected:
    void ResetCandidates() override;

private:
    struct Summary {
        std::string extract, page, image, thumbnail, language;
    };
    bool FindSummary(Summary& summary);
    bool Fetch(const std::string& language, const std::string& title, const std::string& wikidata,
               bool linkedByMusicBrainz, Summary& summary, bool& stop);
    std::string ServerFor(const std::string& language) const;

    std::function<std::string()> m_programLanguage;
    std::chrono::milliseconds m_interval;
    std::unique_ptr<ProviderTempFile> m_tempFile;
    std::vector<std::string> m_pictures;
    size_t m_nextPicture = 0;
    bool m_searched = false;
    std::string m_pictureSource;

    static std::atomic<int> s_instances;
};
