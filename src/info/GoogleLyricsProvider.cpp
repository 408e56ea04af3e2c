/*
 * Finds lyrics or tablatures for a track through a web search. On the first GetNextResult of a
 * request, the search page is fetched once and CollectLinks takes the result links from it. Each
 * later step downloads the next link, cuts out markup, and uses ExtractLyrics to keep the longest
 * run of text. Walk drives both passes of ExtractLyrics. m_links, m_nextLink and m_searched carry
 * the progress between calls, and ResetCandidates clears them.
 */
#include "info/GoogleLyricsProvider.h"

#include <strings.h>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "GOLY",
                                   "Google Lyrics",
                                   "Harmoria developers",
                                   "0.8",
                                   "6",
                                   "Downloads lyrics & tablatures using google search",
                                   "",
                                   ""};

// Result links of this many bytes or more are skipped.
const size_t kMaxLinkLength = 1000;

bool IsBreakTag(const std::string& page, size_t i) {
    // The match ignores case, so "<BR>" and "<br/>" both count. When fewer than three bytes
    // remain, it is not a break.
    return page.size() - i >= 3 && strncasecmp(page.c_str() + i, "<br", 3) == 0;
}

// Walks a stretch of page as ExtractLyrics sees it. onText(i) for each text byte,
// onBreak() for each line break, onOther(i) at any other tag (the stretch's end when a run
// is open). A run begins at its first text byte.
template <typename Text, typename Break, typename Other>
void Walk(const std::string& page, size_t from, size_t to, Text onText, Break onBreak, Other onOther) {
    // open means a text run is in progress. sawBr means this run has had a "<br>", after which
    // plain line ends no longer break lines.
    bool open = false, sawBr = false;
    for (size_t i = from; i < to; ++i) {
        char c = page[i];
        if (c == '<') {
            if (IsBreakTag(page, i)) {
                if (open) {
                    onBreak();
                    sawBr = true;
                }
            } else {
                onOther(i, open);
                open = false;
                sawBr = false;
            }
            size_t close = page.find('>', i);
            // A tag with no closing ">" before the end of the stretch ends the walk. A run still
            // open at that point is not reported to onOther.
            if (close == std::string::npos || close >= to) return;
            i = close;
        } else if (c == '\r' || c == '\n') {
            // Line ends break lines only in text that does not use "<br>" for that.
            if (open && !sawBr) onBreak();
            // "\r\n" counts as one line end, not two.
            if (c == '\r' && i + 1 < to && page[i + 1] == '\n') ++i;
        } else {
            open = true;
            onText(i);
        }
    }
}
}  // namespace

const char* const GoogleLyricsProvider::DefaultSearchUrl = "https://www.google.com/search";
const char* const GoogleLyricsProvider::SkippedLyricsSites[4] = {"lyricsfreak.com", "songmeanings.net",
                                                                  "lyricsdownload.com", "sing365.com"};

GoogleLyricsProvider::GoogleLyricsProvider(std::string searchUrl) : m_searchUrl(std::move(searchUrl)) {}

IInfoProvider* GoogleLyricsProvider::Clone() {
    auto* copy = new GoogleLyricsProvider(m_searchUrl);
    copy->SetInternetSession(m_session);
    return copy;
}

const char* GoogleLyricsProvider::GetModuleInfo(int index) {
    if (index < 0 || index > IPI_Email) return nullptr;
    return kModuleInfo[index];
}

void GoogleLyricsProvider::ResetCandidates() {
    m_links.clear();
    m_nextLink = 0;
    m_searched = false;
}

std::string GoogleLyricsProvider::BuildQuery(const std::string& artist, const std::string& title, bool lyrics) {
    // For example, artist "A", title "T" and lyrics=true give allintitle:"A" "T" lyrics. With
    // lyrics=false the last word is "chords".
    return "allintitle:\"" + artist + "\" \"" + title + "\" " + (lyrics ? "lyrics" : "chords");
}

std::vector<std::string> GoogleLyricsProvider::CollectLinks(const std::string& page, bool lyrics) {
    std::vector<std::string> links;
    size_t pos = 0;
    for (;;) {
        // Each result block begins with this marker, and its link is the first "http:" after it.
        // Running out of markers is also how the loop ends after the last result.
        size_t start = page.find(" class=g>", pos);
        if (start == std::string::npos) {
            TRACE("@1 GoogleLyricsProvider::NextResult(). Can't find startPos (1) (FAILED)\r\n");
            break;
        }
        start = page.find("http:", start);
        if (start == std::string::npos) {
            TRACE("@1 GoogleLyricsProvider::NextResult(). Can't find startPos (2) (FAILED)\r\n");
            break;
        }
        // A link that follows a quote ends at the closing quote; otherwise it ends at "&e=". The
        // next search starts from that end.
        size_t end = start > 0 && page[start - 1] == '"' ? page.find('"', start) : page.find("&e=", start);
        if (end == std::string::npos) {
            TRACE("@1 GoogleLyricsProvider::NextResult(). Can't find endPos (FAILED)\r\n");
            break;
        }
        pos = end;
        if (end - start >= kMaxLinkLength) {
            TRACE("@1 GoogleLyricsProvider::NextResult(). link bigger than expected (FAILED)\r\n");
            continue;
        }
        std::string link = page.substr(start, end - start);
        bool skip = false;
        if (lyrics)
            for (const char* site : SkippedLyricsSites) skip = skip || link.find(site) != std::string::npos;
        if (!skip) links.push_back(std::move(link));
    }
    return links;
}

bool GoogleLyricsProvider::ExtractLyrics(const std::string& page, std::string& text, int minBlock) {
    text.clear();
    // First pass: count each run (text +1 per character, line break +2) and keep the best.
    int count = 0, best = 0;
    size_t runStart = 0, bestStart = 0, bestEnd = 0;
    bool counting = false;
    Walk(
        page, 0, page.size(),
        [&](size_t i) {
            if (!counting) {
                counting = true;
                runStart = i;
                count = 0;
            }
            count += static_cast<int>(Utf8Text::Length(page.substr(i, 1)));
        },
        [&] { count += 2; },
        [&](size_t i, bool open) {
            // A run counts only when a tag other than a break ends it. Because the test is
            // strictly greater, a tie keeps the earlier run.
            if (open && count > best) {
                best = count;
                bestStart = runStart;
                bestEnd = i;
            }
            counting = false;
            count = 0;
        });
    // The best count must be greater than minBlock; being equal to it is not enough.
    if (best <= minBlock) return false;
    // Second pass over the best stretch: its text, with "\r\n" for each break.
    Walk(
        page, bestStart, bestEnd, [&](size_t i) { text += page[i]; }, [&] { text += "\r\n"; },
        [](size_t, bool) {});
    return true;
}

std::string GoogleLyricsProvider::HostOf(const std::string& link) {
    size_t start = link.find("http://");
    start = start == std::string::npos ? 0 : start + 7;
    size_t end = link.find('/', start);
    if (end == std::string::npos) return {};
    return link.substr(start, std::min<size_t>(end - start, 99));
}

bool GoogleLyricsProvider::GetNextResult(InfoResult& result) {
    int kind = m_request.Kind();
    if (kind != IRK_Lyrics && kind != IRK_Tablatures) return false;
    // The search page is fetched only once per request. If that download fails there are no links,
    // and the loop below does nothing.
    if (!m_searched) {
        m_searched = true;
        TRACE("@3 GoogleLyricsProvider::GetResult(). Dowloading Google Page\r\n");
        std::string url = m_searchUrl + "?q=";
        UrlEncode(url, BuildQuery(m_request.Artist(), m_request.Title(), kind == IRK_Lyrics));
        std::string page;
        if (DownloadWebPageW(page, m_session, url, RequestOptions()))
            m_links = CollectLinks(page, kind == IRK_Lyrics);
        else
            TRACE("@1 GoogleLyricsProvider::NextResult(). Dowloading Google Page (FAILED)\r\n");
    }
    std::string shortText;
    // m_nextLink moves on before the download, so a page that fails is not tried again on the next
    // call.
    while (m_nextLink < m_links.size() && !Aborted()) {
        const std::string& link = m_links[m_nextLink++];
        std::string page;
        if (!DownloadWebPageUnicode(page, m_session, link, RequestOptions())) {
            TRACE("@1 GoogleLyricsProvider::GetResult(). Dowloading Lyrics Page (FAILED) '%s'\r\n", link.c_str());
            continue;
        }
        // Comments, the head, scripts and anchors are cut out before the text runs are measured,
        // so their text cannot become the chosen run.
        RemoveBetween(page, "<!--", "-->");
        RemoveBetween(page, "<head", "/head>");
        RemoveBetween(page, "<script", "/script>");
        RemoveBetween(page, "<a href=", "/a>");
        DecodeHtmlEntities(page);
        std::string text;
        if (!ExtractLyrics(page, text, m_minBlock)) {
            TRACE("@1 GoogleLyricsProvider::GetResult(). ExtractLyrics (FAILED)\r\n");
            continue;
        }
        TrimChars(text, " \t\r\n");
        // A text of at least MinAcceptedLength characters is delivered at once, named after the
        // link's host.
        if (Utf8Text::Length(text) >= static_cast<size_t>(MinAcceptedLength)) {
            m_text = std::move(text);
            m_providerName = HostOf(link);
            return Deliver(result);
        }
        // A shorter text is kept, with each one replacing the last. It is delivered, with no
        // provider name, only after the loop ends without a long enough text, including when an
        // abort stops the loop. shortText is local, so once the links are used up the next call
        // returns false.
        shortText = std::move(text);
    }
    if (shortText.empty()) return false;
    m_text = std::move(shortText);
    m_providerName.clear();
    return Deliver(result);
}
