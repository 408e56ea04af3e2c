/*
 * Fetches artist biographies and artist pictures from the music site chosen by the "Language"
 * setting, one site root per language. GetNextResult dispatches on the request kind. A biography
 * request downloads the artist's wiki page, falling back to the main site, and delivers its text
 * once. A picture request downloads the images page once, keeps the full-size links, then delivers
 * one picture per call from a temporary file. ResetCandidates empties that list and marks the page
 * unread for the next request.
 */
#include "info/LastFMProvider.h"

#include "core/Qlog.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"

namespace {
// Indexed by GetModuleInfo; slot 0 is unused and null, the other slots are returned as written.
const char* const kModuleInfo[] = {nullptr,
                                   "LAFM",
                                   "LastFM",
                                   "Harmoria developers",
                                   "2",
                                   "2",
                                   "Artist biographies and pictures from the Last.fm web site",
                                   "",
                                   ""};

// The choices of the "Language" setting, in the order of DefaultSites, so a choice's index is also
// its site's index; the null ends the list.
const char* const kLanguages[] = {"English",
                                  "Deutsch",
                                  "Espa\xC3\xB1ol",
                                  "Fran\xC3\xA7" "ais",
                                  "Italiano",
                                  "Polski",
                                  "Portugu\xC3\xAAs",
                                  "Svenska",
                                  "T\xC3\xBCrk\xC3\xA7" "e",
                                  "\xD0\xA0\xD1\x83" "cc\xD0\xBA\xD0\xB8\xD0\xB9",
                                  "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                  "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87",
                                  nullptr};

// Path segment of a thumbnail link; the full-size link has "/_/" in its place.
const char* const kThumbnail = "/126b/";
const size_t kMaxLinkLength = 1000;
}  // namespace

// Over https: the sites serve it, and a page asked that way can't be swapped on the way.
const char* const LastFMProvider::DefaultSites[SiteCount] = {
    "https://www.last.fm",     "https://www.lastfm.de",     "https://www.lastfm.es", "https://www.lastfm.fr",
    "https://www.lastfm.it",   "https://www.lastfm.pl",     "https://www.lastfm.com.br", "https://www.lastfm.se",
    "https://www.lastfm.com.tr", "https://www.lastfm.ru",   "https://www.lastfm.jp", "https://cn.last.fm"};

std::atomic<int> LastFMProvider::s_instances{0};

// Each instance takes the next number of a counter shared by all instances for its temporary file,
// clones included.
LastFMProvider::LastFMProvider(std::vector<std::string> sites) : m_sites(std::move(sites)) {
    if (m_sites.size() != SiteCount) m_sites.assign(DefaultSites, DefaultSites + SiteCount);
    m_tempFile = std::make_unique<ProviderTempFile>("lfm", s_instances.fetch_add(1));
}

bool LastFMProvider::GetSettingInfo(int index, ProviderSettingInfo& info) {
    if (index != 0) return false;
    info.type = PST_Int;
    info.name = "Language";
    info.reserved = 0;
    info.choices = kLanguages;
    return true;
}

int LastFMProvider::GetIntSetting(int index) { return index == 0 ? m_language : 0; }

const char* LastFMProvider::GetStringSetting(int) { return ""; }

void LastFMProvider::SetIntSetting(int index, int value) {
    // An out-of-range value keeps the previous language rather than being clamped.
    if (index == 0 && value >= 0 && value < SiteCount) m_language = value;
}

// The clone shares the session pointer and copies every int setting the provider describes;
// GetSettingInfo stops at index 1, so only the language is copied.
IInfoProvider* LastFMProvider::Clone() {
    auto* copy = new LastFMProvider(m_sites);
    copy->SetInternetSession(m_session);
    ProviderSettingInfo info;
    for (int i = 0; GetSettingInfo(i, info); ++i) copy->SetIntSetting(i, GetIntSetting(i));
    return copy;
}

const char* LastFMProvider::GetModuleInfo(int index) {
    // Index 0 passes the check and yields the null first slot.
    if (index < 0 || index > IPI_Email) return nullptr;
    return kModuleInfo[index];
}

void LastFMProvider::ResetCandidates() {
    m_pictureLinks.clear();
    m_nextPicture = 0;
    m_pageRead = false;
}

// An index outside 0..11 falls back to the main site rather than reading past the list.
std::string LastFMProvider::SiteRoot(int index) const { return m_sites[index >= 0 && index < SiteCount ? index : 0]; }

std::string LastFMProvider::HostOf(const std::string& root) {
    size_t start = root.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = root.find('/', start);
    return root.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Any kind other than the two handled ones yields no result.
bool LastFMProvider::GetNextResult(InfoResult& result) {
    switch (m_request.Kind()) {
    case IRK_ArtistInfo:
        return GetArtistInfo(result);
    case IRK_ArtistPicture:
        return GetArtistPicture(result);
    default:
        return false;
    }
}

bool LastFMProvider::IsWikiPageValid(const std::string& page) {
    if (page.find("/+wiki/edit\">") != std::string::npos) {
        TRACE("@2 LastFMProvider::IsWikiPageValid. Wiki requests addition.");
        return false;
    }
    return true;
}

// Takes the text after the wiki marker up to the next "</div"; with no closing tag, the rest of
// the page is converted.
std::string LastFMProvider::ExtractBiography(const std::string& page) {
    static const std::string marker = "<div id=\"wiki\">";
    size_t start = page.find(marker);
    if (start == std::string::npos) return {};
    start += marker.size();
    size_t end = page.find("</div", start);
    std::string text;
    HtmlToText(text, std::string_view(page).substr(start, end == std::string::npos ? std::string::npos : end - start));
    return text;
}

// The page is SiteRoot + "/music/" + the URL-encoded artist + "/+wiki". An empty biography counts
// as a failure, so nothing is delivered.
bool LastFMProvider::GetArtistInfo(InfoResult& result) {
    if (m_candidate > 0) return false;  // one biography per request
    std::string path = "/music/";
    UrlEncode(path, m_request.Artist());
    path += "/+wiki";
    std::string page;
    const WebRequestOptions options = RequestOptions();
    bool valid = DownloadWebPageUnicode(page, m_session, SiteRoot(m_language) + path, options) && IsWikiPageValid(page);
    // No second try after an abort, or when the first try already used the main site.
    if (!valid && m_language != 0 && !Aborted()) {
        // No biography in this language yet: the main site's.
        page.clear();
        valid = DownloadWebPageUnicode(page, m_session, SiteRoot(0) + path, options) && IsWikiPageValid(page);
    }
    if (!valid) return false;
    m_text = ExtractBiography(page);
    if (m_text.empty()) return false;
    m_providerName = HostOf(SiteRoot(m_language));
    return Deliver(result);
}

std::vector<std::string> LastFMProvider::ParseImageLinks(const std::string& page) {
    std::vector<std::string> links;
    size_t previousEnd = 0;  // no link starts before the end of the previous one
    size_t pos = page.find(kThumbnail);
    while (pos != std::string::npos) {
        size_t quote = pos;
        while (quote > previousEnd && page[quote - 1] != '"') --quote;
        // The backward walk never goes into the previous link. No quote there means the segment is
        // not inside a quoted link.
        if (quote <= previousEnd || page[quote - 1] != '"') {
            TRACE("@1 LastFMProvider::GetArtistImage. Parse Error: 0\r\n");
            break;
        }
        size_t end = page.find('"', pos);
        if (end == std::string::npos) {
            TRACE("@1 LastFMProvider::GetArtistImage. Parse Error: 1\r\n");
            break;
        }
        // Links of 1000 characters or more end the scan.
        if (end - quote >= kMaxLinkLength) {
            TRACE("@1 LastFMProvider::GetArtistImage. Parse Error: 2\r\n");
            break;
        }
        std::string link = page.substr(quote, end - quote);
        ReplaceAll(link, kThumbnail, "/_/");
        links.push_back(std::move(link));
        previousEnd = end + 1;
        pos = page.find(kThumbnail, previousEnd);
    }
    return links;
}

// The images page is read once per request. Later calls resume at m_nextPicture, so each call
// delivers at most one picture. After a failed page download m_pageRead stays true, so later calls
// of the same request find no links.
bool LastFMProvider::GetArtistPicture(InfoResult& result) {
    if (!m_pageRead) {
        m_pageRead = true;
        std::string url = SiteRoot(m_language) + "/music/";
        UrlEncode(url, m_request.Artist());
        url += "/+images";
        std::string page;
        if (!DownloadWebPageW(page, m_session, url, RequestOptions())) return false;
        m_pictureLinks = ParseImageLinks(page);
        if (m_pictureLinks.empty())
            TRACE("@1 LastFMProvider::GetArtistPicture. Can't find '%s'\r\n", kThumbnail);
        else
            TRACE("@3 LastFMProvider::GetArtistPicture. Found %d pictures\r\n", static_cast<int>(m_pictureLinks.size()));
    } else {
        TRACE("@3 LastFMProvider::ArtistPicture. Using Cached Page\r\n");
    }
    // Without a temporary file no link is tried, though the page has been read and parsed.
    if (m_tempFile->Path().empty()) return false;
    while (m_nextPicture < m_pictureLinks.size() && !Aborted()) {
        const std::string& link = m_pictureLinks[m_nextPicture++];
        // A failed download leaves whatever was there: never take it for this link's picture.
        m_tempFile->Remove();
        if (!DownloadToFile(m_tempFile->Path(), m_session, link, RequestOptions())) continue;
        long long size = m_tempFile->Size();
        // Files no larger than MinPictureSize or of exactly one placeholder size are skipped, and
        // the next link is tried.
        if (size > MinPictureSize && size != PlaceholderSize1 && size != PlaceholderSize2) {
            // The result names the temporary file itself, and the next call removes it first. The
            // picture must therefore be used or copied before GetNextResult is called again.
            m_text = m_tempFile->Path();
            m_providerName = HostOf(SiteRoot(m_language));
            return Deliver(result);
        }
        TRACE("@3 LastFMProvider::ArtistPicture. Invalid Picture Size\r\n");
    }
    return false;
}
