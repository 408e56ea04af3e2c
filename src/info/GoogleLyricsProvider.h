#pragma once
// "GOLY": lyrics (kind 5) and guitar tablatures (kind 6) found through a web search: the
// search page gives candidate links, and each linked page yields its longest stretch of text
// broken only by line breaks.
#include <string>
#include <vector>

#include "info/WebInfoProvider.h"

class GoogleLyricsProvider : public WebInfoProvider {
public:
    // The search page (the query goes in "?q=").
    static const char* const DefaultSearchUrl;
    // Lyrics sites whose pages give no usable text: their links are skipped for lyrics.
    static const char* const SkippedLyricsSites[4];
    static const int MinBlockSize = 100;
    // Texts shorter than this (in characters) are kept only when nothing better turns up.
    static const int MinAcceptedLength = 41;

    explicit GoogleLyricsProvider(std::string searchUrl = DefaultSearchUrl);

    IInfoProvider* Clone() override;
    bool GetNextResult(InfoResult& result) override;
    bool CanHandle(int kind) override { return kind == IRK_Lyrics || kind == IRK_Tablatures; }
    const char* GetModuleInfo(int index) override;

    // The search query of a request ("allintitle:"...).
    static std::string BuildQuery(const std::string& artist, const std::string& title, bool lyrics);
    // The result links of a search page, in page order.
    static std::vector<std::string> CollectLinks(const std::string& page, bool lyrics);
    // The longest stretch of the page whose only tags are line breaks, with "\r\n" for each
    // break; false when it has no more than minBlock counted units.
    static bool ExtractLyrics(const std::string& page, std::string& text, int minBlock = MinBlockSize);
    // The host of "http://host/...", at most 99 characters; empty when no "/" follows it.
    static std::string HostOf(const std::string& link);

protected:
    void ResetCandidates() override;

private:
    std::string m_searchUrl;
    std::vector<std::string> m_links;
    size_t m_nextLink = 0;
    bool m_searched = false;
    int m_minBlock = MinBlockSize;
};
