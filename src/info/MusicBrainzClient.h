#pragma once
// Look-ups in the open music encyclopedia's web service (ws/2, JSON): the identifier of an
// artist, the album groups ("release groups") of an album, and an artist's links to its
// encyclopedia pages. Asks at most once per interval (one second by default, as the service
// requires, shared by every provider), names the program in its User-Agent and keeps every
// answer in the IdentifierCache, "nothing found" included.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

class InternetSession;

class MusicBrainzClient {
public:
    static const char* const DefaultBaseUrl;  // "https://musicbrainz.org/ws/2"
    // A hit below this score (0-100) is not taken for the thing asked about.
    static const int MinScore = 90;

    struct Links {
        std::string wikidata;                // "Q..." or empty
        std::vector<std::string> wikipedia;  // page addresses such as https://de.wikipedia.org/wiki/X
    };

    MusicBrainzClient(InternetSession* session, std::string baseUrl, std::string userAgent,
                      std::chrono::milliseconds interval, const std::atomic<bool>* abort = nullptr);

    // The best matching artist's identifier; empty when none matches well enough. failed
    // (when given) tells a service failure from "nothing found".
    std::string FindArtist(const std::string& name, bool* failed = nullptr);
    // Identifiers of the album groups of that title by that artist, best first.
    std::vector<std::string> FindReleaseGroups(const std::string& artist, const std::string& album,
                                               bool* failed = nullptr);
    // The artist's encyclopedia links; false on a service failure.
    bool ArtistLinks(const std::string& artistId, Links& links);

    // A phrase for the service's search syntax: quoted, with quotes and backslashes escaped.
    static std::string Phrase(const std::string& text);
    // Parsers of the service's replies (also for tests).
    static std::string BestArtist(const std::string& json, const std::string& name);
    static std::vector<std::string> BestReleaseGroups(const std::string& json, const std::string& album);
    static bool ParseLinks(const std::string& json, Links& links);
    // An identifier fit to stand in a URL (hex digits and dashes).
    static bool IsIdentifier(const std::string& id);

private:
    // The reply body of a GET, "" with ok for 404; false on other failures.
    bool Fetch(const std::string& url, std::string& body);

    InternetSession* m_session;
    std::string m_baseUrl;
    std::string m_userAgent;
    std::chrono::milliseconds m_interval;
    const std::atomic<bool>* m_abort;
};
