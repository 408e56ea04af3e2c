#pragma once
// "LAFM": artist biographies (kind 1) and artist pictures (kind 2) from the Last.fm web
// site, in the language chosen by the "Language" setting (one site per language).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "info/ProviderTempFile.h"
#include "info/WebInfoProvider.h"

class LastFMProvider : public WebInfoProvider {
public:
    static const int SiteCount = 12;
    // Roots of the twelve sites ("https://" + host): the main site, then one per language in
    // the order of the setting's choices.
    static const char* const DefaultSites[SiteCount];
    // Downloaded files of these sizes are the site's placeholders, not pictures.
    static const long long PlaceholderSize1 = 13068;
    static const long long PlaceholderSize2 = 13510;
    static const long long MinPictureSize = 2000;

    // sites: SiteCount roots such as "https://www.last.fm" (tests give local ones); any other
    // count means the default sites.
    explicit LastFMProvider(std::vector<std::string> sites = {});

    bool GetSettingInfo(int index, ProviderSettingInfo& info) override;
    int GetIntSetting(int index) override;
    const char* GetStringSetting(int index) override;
    // Values outside 0..11 are ignored.
    void SetIntSetting(int index, int value) override;

    IInfoProvider* Clone() override;
    bool GetNextResult(InfoResult& result) override;
    bool CanHandle(int kind) override { return kind == IRK_ArtistInfo || kind == IRK_ArtistPicture; }
    const char* GetModuleInfo(int index) override;

    // False for a page that asks for the first edit of the biography.
    static bool IsWikiPageValid(const std::string& page);
    // The biography's text from a valid page; empty when the page has none.
    static std::string ExtractBiography(const std::string& page);
    // Full-size picture links found in an images page, in page order.
    static std::vector<std::string> ParseImageLinks(const std::string& page);
    // "www.last.fm" from "https://www.last.fm".
    static std::string HostOf(const std::string& root);

    const std::string& GetTempFilePath() const { return m_tempFile->Path(); }

protected:
    void ResetCandidates() override;

private:
    bool GetArtistInfo(InfoResult& result);
    bool GetArtistPicture(InfoResult& result);
    std::string SiteRoot(int index) const;

    std::vector<std::string> m_sites;
    int m_language = 0;
    std::unique_ptr<ProviderTempFile> m_tempFile;
    std::vector<std::string> m_pictureLinks;
    size_t m_nextPicture = 0;
    bool m_pageRead = false;

    static std::atomic<int> s_instances;
};
