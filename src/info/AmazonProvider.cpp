#include "info/AmazonProvider.h"

#include <strings.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"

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

// A forward-only walk over a reply, element by element, as a pull reader sees it: every
// element start and end with its depth (the document element has depth 0).
class ReplyReader {
public:
    // False for a reply that is not well-formed XML or that carries a document type
    // declaration (never processed).
    bool Load(const std::string& reply) {
        pugi::xml_parse_result ok = m_doc.load_buffer(reply.data(), reply.size(),
                                                      pugi::parse_default | pugi::parse_doctype);
        if (!ok) return false;
        for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_doctype) return false;
        Flatten(m_doc, -1);
        return true;
    }

    // Moves to the next start of an element with this local name. Fails (and stays there)
    // at the end of the element that encloses the elements of this depth, or at the end.
    bool Find(const char* name, int depth) {
        for (; m_pos < m_events.size(); ++m_pos) {
            const Event& e = m_events[m_pos];
            if (!e.start && e.depth == depth - 1) return false;
            if (e.start && LocalName(e.node) == name) {
                ++m_pos;
                m_current = e.node;
                return true;
            }
        }
        return false;
    }

    // The text of the element found last.
    std::string Text() const {
        std::string text;
        for (pugi::xml_node c = m_current.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
        return text;
    }
    pugi::xml_node Current() const { return m_current; }

private:
    struct Event {
        bool start;
        int depth;
        pugi::xml_node node;
    };
    static std::string LocalName(pugi::xml_node node) {
        std::string name = node.name();
        size_t colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }
    // Iterative: a reply nested thousands deep must not exhaust the stack.
    void Flatten(pugi::xml_node root, int) {
        int depth = -1;
        pugi::xml_node n = root.first_child();
        while (n) {
            if (n.type() == pugi::node_element) {
                m_events.push_back({true, depth + 1, n});
                if (n.first_child()) {
                    ++depth;
                    n = n.first_child();
                    continue;
                }
                m_events.push_back({false, depth + 1, n});
            }
            // Next sibling, closing the elements left on the way up.
            while (n && !n.next_sibling()) {
                n = n.parent();
                if (!n || n == root) {
                    n = pugi::xml_node();
                    break;
                }
                m_events.push_back({false, depth, n});
                --depth;
            }
            if (n) n = n.next_sibling();
        }
    }

    pugi::xml_document m_doc;
    std::vector<Event> m_events;
    size_t m_pos = 0;
    pugi::xml_node m_current;
};

// Removes every "<i>", "</i>", "<I>" and "</I>" in one pass (a reply may hold millions).
void RemoveItalics(std::string& text) {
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

bool OpenValidReply(ReplyReader& reader, const std::string& reply) {
    if (!reader.Load(reply)) return false;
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
    m_tempFile = std::make_unique<ProviderTempFile>("amz", s_instances.fetch_add(1));
}

std::string AmazonProvider::SubscriptionIdFromSettings(AppSettings* settings) {
    std::string id = DefaultSubscriptionId;
    if (settings) settings->ReadString(SettingsSection, SubscriptionIdKey, id, DefaultSubscriptionId);
    if (id.empty()) id = DefaultSubscriptionId;
    return id;
}

IInfoProvider* AmazonProvider::Clone() {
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
    ReplyReader reader;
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
    ReplyReader reader;
    if (!OpenValidReply(reader, reply)) return false;
    while (reader.Find("Item", 2))
        if (reader.Find("LargeImage", 3) && reader.Find("URL", 4)) urls.push_back(reader.Text());
    return !urls.empty();
}

bool AmazonProvider::GetAlbumInfo(InfoResult& result) {
    std::string reply;
    if (!Fetch("EditorialReview,Tracks", reply)) return false;
    if (!ParseReview(reply, m_text)) return false;
    m_providerName = ProviderName;
    return Deliver(result);
}

bool AmazonProvider::GetAlbumPicture(InfoResult& result) {
    TRACE("AmazonProvider::GetAlbumPicture.\r\n");
    if (m_tempFile->Path().empty()) return false;
    std::string reply;
    std::vector<std::string> urls;
    if (!Fetch("Images", reply) || !ParsePictureUrls(reply, urls)) return false;
    for (const std::string& url : urls) {
        if (Aborted()) break;
        m_tempFile->Remove();
        if (DownloadToFile(m_tempFile->Path(), m_session, url, RequestOptions())) {
            m_text = m_tempFile->Path();
            m_providerName = ProviderName;
            return Deliver(result);
        }
        TRACE("@1 AmazonProvider::DownloadPicture Failed\r\n");
    }
    return false;
}
