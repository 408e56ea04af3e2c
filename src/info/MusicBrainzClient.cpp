/*
 * Queries the MusicBrainz web service for artist identifiers, release-group identifiers and an
 * artist's Wikidata and Wikipedia links. Each look-up first checks IdentifierCache under a key
 * built from lower-cased names or the identifier. On a miss it fetches through Fetch, parses the
 * JSON with the static helpers and stores the result, an empty one included. A service failure is
 * never cached: the Find methods report it through the failed flag, and ArtistLinks through its
 * return value.
 */
#include "info/MusicBrainzClient.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/IdentifierCache.h"
#include "info/WebServiceClient.h"

using nlohmann::json;

namespace {
// Scores come as numbers or as texts ("100") depending on the reply.
int ScoreOf(const json& hit) {
    auto it = hit.find("score");
    if (it == hit.end()) return 0;
    if (it->is_number()) return it->get<int>();
    // A non-numeric text reads as 0, like a missing score, which drops the hit below MinScore.
    if (it->is_string()) return std::atoi(it->get<std::string>().c_str());
    return 0;
}

std::string StringOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool SameName(const std::string& a, const std::string& b) { return Utf8Text::Lower(a) == Utf8Text::Lower(b); }

std::string Join(const std::vector<std::string>& items, char separator) {
    std::string out;
    for (const auto& s : items) {
        if (!out.empty()) out += separator;
        out += s;
    }
    return out;
}

// Empty pieces are dropped, so "" gives no items and "a  b" gives {"a", "b"}. This undoes Join for
// the cached lists.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Hits of a search reply that score well enough, exact names first, then by score.
std::vector<std::string> Ranked(const std::string& body, const char* listKey, const char* nameKey,
                                const std::string& wanted) {
    const json reply = json::parse(body, nullptr, false);
    std::vector<std::string> ids;
    if (!reply.is_object()) return ids;
    auto list = reply.find(listKey);
    if (list == reply.end() || !list->is_array()) return ids;
    struct Hit {
        std::string id;
        int score;
        bool exact;
    };
    std::vector<Hit> hits;
    for (const json& hit : *list) {
        if (!hit.is_object()) continue;
        const std::string id = StringOf(hit, "id");
        const int score = ScoreOf(hit);
        // Only hits with a well-formed identifier and a score of at least MinScore are ranked.
        if (!MusicBrainzClient::IsIdentifier(id) || score < MusicBrainzClient::MinScore) continue;
        hits.push_back({id, score, SameName(StringOf(hit, nameKey), wanted)});
    }
    // Exact names, compared without case, come first, then higher scores; the stable sort keeps
    // the reply's order for ties. Example: A (95, inexact), B (90, exact) and C (100, inexact)
    // rank as B, C, A.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.exact != b.exact) return a.exact;
        return a.score > b.score;
    });
    for (const Hit& h : hits) ids.push_back(h.id);
    return ids;
}

std::string Lower(const std::string& text) { return Utf8Text::Lower(text); }
}  // namespace

const char* const MusicBrainzClient::DefaultBaseUrl = "https://musicbrainz.org/ws/2";

// Trailing slashes are dropped so that every path appended later starts with exactly one slash.
MusicBrainzClient::MusicBrainzClient(InternetSession* session, std::string baseUrl, std::string userAgent,
                                     std::chrono::milliseconds interval, const std::atomic<bool>* abort)
    : m_session(session),
      m_baseUrl(std::move(baseUrl)),
      m_userAgent(std::move(userAgent)),
      m_interval(interval),
      m_abort(abort) {
    while (!m_baseUrl.empty() && m_baseUrl.back() == '/') m_baseUrl.pop_back();
}

bool MusicBrainzClient::IsIdentifier(const std::string& id) {
    // Non-empty, at most 64 characters, only hex digits of either case and dashes.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

// Example: He said "hi" becomes "He said \"hi\"", with the outer quotes added.
std::string MusicBrainzClient::Phrase(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool MusicBrainzClient::Fetch(const std::string& url, std::string& body) {
    WebServiceClient::Config config;
    // One pacer per service address: every provider asking this service shares it.
    config.service = "musicbrainz " + m_baseUrl;
    config.interval = m_interval;
    config.userAgent = m_userAgent;
    WebServiceClient client(m_session, config, m_abort);
    WebServiceClient::Reply reply;
    body.clear();
    if (!client.Get(url, reply)) return false;
    // A 404 counts as success with an empty body, so callers cache it as "nothing found". Other
    // error statuses return false and nothing is cached.
    if (reply.status == 404) return true;
    if (!reply.ok()) {
        TRACE("@1 MusicBrainzClient::Fetch. Answer %ld\r\n", reply.status);
        return false;
    }
    body = std::move(reply.body);
    return true;
}

std::string MusicBrainzClient::BestArtist(const std::string& json, const std::string& name) {
    auto ids = Ranked(json, "artists", "name", name);
    return ids.empty() ? std::string() : ids.front();
}

std::vector<std::string> MusicBrainzClient::BestReleaseGroups(const std::string& json, const std::string& album) {
    return Ranked(json, "release-groups", "title", album);
}

bool MusicBrainzClient::ParseLinks(const std::string& body, Links& links) {
    links = Links();
    const json reply = json::parse(body, nullptr, false);
    if (!reply.is_object()) return false;
    auto relations = reply.find("relations");
    // A reply without relations is valid and gives empty links.
    if (relations == reply.end() || !relations->is_array()) return true;
    for (const json& rel : *relations) {
        if (!rel.is_object()) continue;
        auto url = rel.find("url");
        if (url == rel.end() || !url->is_object()) continue;
        const std::string type = Lower(StringOf(rel, "type"));
        const std::string resource = StringOf(*url, "resource");
        if (type == "wikidata") {
            // The Wikidata item is the text after the last "/wiki/". It must start with Q or q and
            // have more after it, and is stored with an upper-case Q, so ".../wiki/q42" gives
            // "Q42". A later relation overwrites an earlier one.
            const size_t at = resource.rfind("/wiki/");
            const std::string q = at == std::string::npos ? std::string() : resource.substr(at + 6);
            if (q.size() > 1 && (q[0] == 'Q' || q[0] == 'q')) links.wikidata = "Q" + q.substr(1);
        } else if (type == "wikipedia" && resource.find("/wiki/") != std::string::npos) {
            links.wikipedia.push_back(resource);
        }
    }
    return true;
}

std::string MusicBrainzClient::FindArtist(const std::string& name, bool* failed) {
    if (failed) *failed = false;
    const std::string key = "mb:artist:" + Lower(name);
    std::string id;
    // A cached entry is returned as stored, even when it is empty.
    if (IdentifierCache::Get(key, id)) return id;
    std::string body;
    const std::string url = m_baseUrl + "/artist/?query=" + WebServiceClient::Encode("artist:" + Phrase(name)) +
                            "&limit=5&fmt=json";
    // Failures are not cached, so the next call asks the service again.
    if (!Fetch(url, body)) {
        if (failed) *failed = true;
        return {};
    }
    // A 404 leaves the body empty, which Ranked cannot parse, so an empty identifier is cached.
    id = BestArtist(body, name);
    IdentifierCache::Put(key, id);
    return id;
}

std::vector<std::string> MusicBrainzClient::FindReleaseGroups(const std::string& artist, const std::string& album,
                                                              bool* failed) {
    if (failed) *failed = false;
    // The separator character keeps the artist and album parts apart, so different pairs cannot
    // form the same key.
    const std::string key = "mb:release-groups:" + Lower(artist) + "\x1f" + Lower(album);
    std::string cached;
    // The cached value is the identifiers joined by spaces; an empty value gives an empty list.
    if (IdentifierCache::Get(key, cached)) return Split(cached, ' ');
    std::string body;
    const std::string query = "releasegroup:" + Phrase(album) + " AND artist:" + Phrase(artist);
    const std::string url = m_baseUrl + "/release-group/?query=" + WebServiceClient::Encode(query) + "&limit=5&fmt=json";
    if (!Fetch(url, body)) {
        if (failed) *failed = true;
        return {};
    }
    std::vector<std::string> ids = BestReleaseGroups(body, album);
    IdentifierCache::Put(key, Join(ids, ' '));
    return ids;
}

bool MusicBrainzClient::ArtistLinks(const std::string& artistId, Links& links) {
    links = Links();
    if (!IsIdentifier(artistId)) return false;
    const std::string key = "mb:links:" + artistId;
    std::string cached;
    if (IdentifierCache::Get(key, cached)) {
        std::vector<std::string> lines = Split(cached, '\n');
        for (const auto& line : lines) {
            // Cached lines are "wikidata <item>" and "wikipedia <address>". rfind at position 0
            // tests for the prefix, and substr skips the prefix and its space.
            if (line.rfind("wikidata ", 0) == 0) links.wikidata = line.substr(9);
            else if (line.rfind("wikipedia ", 0) == 0) links.wikipedia.push_back(line.substr(10));
        }
        return true;
    }
    std::string body;
    if (!Fetch(m_baseUrl + "/artist/" + artistId + "?inc=url-rels&fmt=json", body)) return false;
    // An empty body (a 404) skips parsing, so empty links are cached. A body that is not a JSON
    // object returns false and nothing is cached.
    if (!body.empty() && !ParseLinks(body, links)) return false;
    std::string stored;
    if (!links.wikidata.empty()) stored += "wikidata " + links.wikidata + "\n";
    for (const auto& page : links.wikipedia) stored += "wikipedia " + page + "\n";
    IdentifierCache::Put(key, stored);
    return true;
}
