/*
 * Fetches an album's editorial review and track list, or its cover picture, from the Amazon
 * product-search XML service. GetNextResult picks the path by request kind. Fetch builds the URL
 * with BuildUrl, logging a masked copy, and downloads the reply. The static parsers walk the reply
 * with XmlReplyReader after checking that it is marked valid. Pictures are downloaded into the
 * instance's own temporary file, whose path becomes the result text.
 */
#include "info/AmazonProvider.h"

#include <strings.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"
#include "info/XmlReplyReader.h"

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "AMZN",
                                   "Amazon",
                                   "Harmoria developers",
                                   "1.2",
                                   "3",
                                   "Album reviews and covers from the Amazon product-search web service",
                                   "",
                                   ""};

// Removes every "<i>", "</i>", "<I>" and "</I>" in one pass (a reply may hold millions).
void RemoveItalics(std::string& text) {
    // Every other byte is copied to a fresh string. For "</i>" at i, slash is 1 and at is i + 2,
    // so i jumps past all four bytes. "a<i>b" becomes "ab", while "<b>", or a "<i" at the very
    // end, is copied as is.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            size_t slash = i + 1 < text.size() && text[i + 1] == '/' ? 1 : 0;
            size_t at = i + 1 + slash;
            if (at + 1 < text.size() && (text[at] == 'i' || text[at] == 'I') && text[at + 1] == '>') {
                i = at + 2;
                continue;
            }
        }
        out += text[i++];
    }
    text.swap(out);
}

bool OpenValidReply(XmlReplyReader& reader, const std::string& reply) {
    if (!reader.Load(reply)) return false;
    // The reply must contain ItemSearchResponse, Items, Request and IsValid, found in that order,
    // and IsValid must read "True" in any letter case.
    if (!reader.Find("ItemSearchResponse", 0) || !reader.Find("Items", 1) || !reader.Find("Request", 2) ||
        !reader.Find("IsValid", 3))
        return false;
    return strcasecmp(reader.Text().c_str(), "True") == 0;
}
}  // namespace

const char* const AmazonProvider::DefaultEndpoint = "https://ecs.amazonaws.com/onca/xml";
const char* const AmazonProvider::DefaultSubscriptionId = "0R6N5KTZ1HNDXW8KYV82";
const char* const AmazonProvider::SettingsSection = "Amazon";
const char* const AmazonProvider::SubscriptionIdKey = "SubscriptionId";
const char* const AmazonProvider::ProviderName = "amazon.com";

std::atomic<int> AmazonProvider::s_instances{0};

AmazonProvider::AmazonProvider(std::string endpoint, std::string subscriptionId)
    : m_endpoint(std::move(endpoint)), m_subscriptionId(std::move(subscriptionId)) {
    // fetch_add gives each instance, clones included, its own number even when instances are built
    // on different threads, so two providers ask ProviderTempFile for different numbers.
    m_tempFile = std::make_unique<ProviderTempFile>("amz", s_instances.fetch_add(1));
}

std::string AmazonProvider::SubscriptionIdFromSettings(AppSettings* settings) {
    std::string id = DefaultSubscriptionId;
    if (settings) settings->ReadString(SettingsSection, SubscriptionIdKey, id, DefaultSubscriptionId);
    // An identifier stored as empty text also falls back to the built-in one.
    if (id.empty()) id = DefaultSubscriptionId;
    return id;
}

IInfoProvider* AmazonProvider::Clone() {
    // The clone shares the internet session but gets a fresh temporary-file number from its
    // constructor.
    auto* copy = new AmazonProvider(m_endpoint, m_subscriptionId);
    copy->SetInternetSession(m_session);
    return copy;
}

const char* AmazonProvider::GetModuleInfo(int index) {
    if (index < 0 || index > IPI_Email) return nullptr;
    return kModuleInfo[index];
}

std::string AmazonProvider::BuildUrl(const std::string& responseGroup, bool masked) const {
    std::string url = m_endpoint;
    url += "?Service=AWSECommerceService";
    url += "&Operation=ItemSearch";
    url += "&SubscriptionId=";
    if (masked)
        url += "****";
    else
        UrlEncode(url, m_subscriptionId);
    url += "&SearchIndex=Music";
    url += "&ResponseGroup=" + responseGroup;
    url += "&Artist=";
    UrlEncode(url, m_request.Artist());
    url += "&Title=";
    UrlEncode(url, m_request.Album());
    return url;
}

bool AmazonProvider::Fetch(const std::string& responseGroup, std::string& reply) {
    WebRequestOptions options = RequestOptions();
    options.logUrl = BuildUrl(responseGroup, true);
    return DownloadWebPageW(reply, m_session, BuildUrl(responseGroup), options);
}

bool AmazonProvider::GetNextResult(InfoResult& result) {
    if (m_candidate > 0) return false;  // one candidate per request
    switch (m_request.Kind()) {
    case IRK_AlbumInfo:
        return GetAlbumInfo(result);
    case IRK_AlbumPicture:
        return GetAlbumPicture(result);
    default:
        return false;
    }
}

bool AmazonProvider::ParseReview(const std::string& reply, std::string& text) {
    text.clear();
    XmlReplyReader reader;
    if (!OpenValidReply(reader, reply) || !reader.Find("Item", 2)) return false;
    if (reader.Find("EditorialReviews", 3) && reader.Find("EditorialReview", 4) && reader.Find("Content", 5)) {
        text = reader.Text();
        RemoveItalics(text);
        // Whatever markup is left ends the review: cut before it.
        size_t p = text.find('<');
        if (p != std::string::npos && p > 0) text.resize(p);
        // The review is HTML: its character references become text (after the cut, so that
        // a decoded "<" cuts nothing).
        DecodeHtmlEntities(text);
    }
    // Track lists are appended even when no review was found, so a reply with only tracks still
    // yields text. Each disc starts with a line break: a disc holding track 1 "Intro" and track 2
    // "Song" adds "\r\n1. Intro\r\n2. Song\r\n". A missing Number attribute reads as empty text,
    // which atoi turns into "0. ".
    if (reader.Find("Tracks", 3)) {
        while (reader.Find("Disc", 4)) {
            text += "\r\n";
            while (reader.Find("Track", 5)) {
                char number[16];
                std::snprintf(number, sizeof number, "%d. ", std::atoi(reader.Current().attribute("Number").value()));
                text += number;
                text += reader.Text();
                text += "\r\n";
            }
        }
    }
    return !text.empty();
}

bool AmazonProvider::ParsePictureUrls(const std::string& reply, std::vector<std::string>& urls) {
    urls.clear();
    XmlReplyReader reader;
    if (!OpenValidReply(reader, reply)) return false;
    // Items without a LargeImage URL are skipped, so the list may be shorter than the item count.
    while (reader.Find("Item", 2))
        if (reader.Find("LargeImage", 3) && reader.Find("URL", 4)) urls.push_back(reader.Text());
    return !urls.empty();
}

bool AmazonProvider::GetAlbumInfo(InfoResult& result) {
    std::string reply;
    // A failed download, or a reply with neither review nor tracks, gives no result.
    if (!Fetch("EditorialReview,Tracks", reply)) return false;
    if (!ParseReview(reply, m_text)) return false;
    m_providerName = ProviderName;
    return Deliver(result);
}

bool AmazonProvider::GetAlbumPicture(InfoResult& result) {
    TRACE("AmazonProvider::GetAlbumPicture.\r\n");
    // With no temporary path there is nowhere to download to, so nothing is fetched.
    if (m_tempFile->Path().empty()) return false;
    std::string reply;
    std::vector<std::string> urls;
    if (!Fetch("Images", reply) || !ParsePictureUrls(reply, urls)) return false;
    // The addresses are tried in reply order until one downloads. An abort stops the loop between
    // attempts, and any file left by an earlier try is removed first.
    for (const std::string& url : urls) {
        if (Aborted()) break;
        m_tempFile->Remove();
        if (DownloadToFile(m_tempFile->Path(), m_session, url, RequestOptions())) {
            // The result text is the file path, not the picture data.
            m_text = m_tempFile->Path();
            m_providerName = ProviderName;
            return Deliver(result);
        }
        TRACE("@1 AmazonProvider::DownloadPicture Failed\r\n");
    }
    return false;
}
