/*
 * Looks up an artist's page summary through Wikipedia's REST summary endpoint and turns it into
 * either a biography text or downloaded pictures. FindSummary asks MusicBrainz once for the
 * artist's links. For each language from Languages() it tries the linked pages of that language
 * before the page titled by the artist's name. Fetch accepts a page only when it is a standard
 * page with an extract whose Wikidata item matches, or which MusicBrainz linked, or which reads as
 * being about music. GetNextResult delivers one biography, or walks m_pictures, filled once from
 * the summary's image and thumbnail until ResetCandidates clears it.
 */
#include "info/WikipediaProvider.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/MusicBrainzClient.h"
#include "info/WebServiceClient.h"

using nlohmann::json;

namespace {
// Passed as is to the ServiceInfoProvider base together with the default settings; its first entry
// is null.
const char* const kModuleInfo[] = {nullptr,
                                   "WIKI",
                                   "Wikipedia",
                                   "Harmoria developers",
                                   "1",
                                   "1",
                                   "Artist biographies and pictures from Wikipedia's page summaries",
                                   "https://www.wikipedia.org",
                                   ""};

// Returns the string under key, or an empty string when object is not an object, the key is absent
// or its value is not a string.
std::string Text(const json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every miss returns the same static null value, so lookups can be chained: Member(Member(page,
// "content_urls"), "desktop") on a page without content_urls yields null, and Text on that yields
// "".
const json& Member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Turns each '%' followed by two hex digits into that byte and copies anything else unchanged:
// "A%20B" gives "A B", while "50%" stays "50%".
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // stoi cannot throw here, because both characters were checked as hex digits.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A page found only by the artist's name must say it is about music: the same name often
// belongs to a place, an idea or a film.
bool AboutMusic(const std::string& description, const std::string& extract) {
    static const char* const words[] = {"band",     "singer", "musician", "rapper", "composer", "songwriter",
                                        "guitarist", "pianist", "drummer", "music",  "vocalist", "duo",
                                        "orchestra"};
    // Only the description and the first 400 bytes of the extract are searched, lower-cased, so a
    // passing mention deep in a long extract does not count.
    const std::string text = Utf8Text::Lower(description + " " + extract.substr(0, 400));
    for (const char* w : words) {
        for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) {
            // A match counts only where it starts a word, and its end is not checked: "bands"
            // matches "band", but "husband" does not.
            const bool startOk = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
            if (startOk) return true;
        }
    }
    return false;
}
}  // namespace

const char* const WikipediaProvider::DefaultServer = "https://{lang}.wikipedia.org";
const char* const WikipediaProvider::LanguageSetting = "Language";
const char* const WikipediaProvider::ServerSetting = "Server";
const char* const WikipediaProvider::MusicBrainzSetting = "MusicBrainz server";
const char* const WikipediaProvider::SourceWord = "Source";

// Counts every instance made, clones included, so each one gets its own temp file number.
std::atomic<int> WikipediaProvider::s_instances{0};

// The defaults are an empty language (the program's language is then used), the server address
// with {lang}, MusicBrainz's default address and an empty contact.
WikipediaProvider::WikipediaProvider(std::function<std::string()> programLanguage, std::chrono::milliseconds interval)
    : ServiceInfoProvider({{LanguageSetting, ""},
                           {ServerSetting, DefaultServer},
                           {MusicBrainzSetting, MusicBrainzClient::DefaultBaseUrl},
                           {ContactSetting, ""}},
                          kModuleInfo),
      m_programLanguage(std::move(programLanguage)),
      m_interval(interval),
      m_tempFile(std::make_unique<ProviderTempFile>("wiki", s_instances.fetch_add(1))) {}

IInfoProvider* WikipediaProvider::Clone() {
    // Clones are made on the user-interface thread and run on workers: the language is read
    // here, where the program's language may be asked.
    const std::string language = m_programLanguage ? m_programLanguage() : std::string();
    // The clone's language function returns the value captured here and never calls the original
    // function on the worker.
    return CopyInto(new WikipediaProvider([language] { return language; }, m_interval));
}

// Forgets the picture list and the search flag, so the next picture request searches again.
void WikipediaProvider::ResetCandidates() {
    m_pictures.clear();
    m_nextPicture = 0;
    m_searched = false;
    m_pictureSource.clear();
}

// Known English names map to codes. Anything else is accepted when it starts with two letters
// followed by nothing, '_' or '-': "German" gives "de", "pt_BR" gives "pt", "de-AT" gives "de",
// while "ast" gives "" because its third character is a letter.
std::string WikipediaProvider::LanguageCode(const std::string& languageName) {
    static const std::pair<const char*, const char*> codes[] = {
        {"arabic", "ar"},   {"bulgarian", "bg"}, {"catalan", "ca"},   {"chinese", "zh"},  {"czech", "cs"},
        {"danish", "da"},   {"german", "de"},    {"greek", "el"},     {"english", "en"},  {"spanish", "es"},
        {"finnish", "fi"},  {"french", "fr"},    {"hebrew", "he"},    {"hungarian", "hu"}, {"icelandic", "is"},
        {"italian", "it"},  {"japanese", "ja"},  {"korean", "ko"},    {"dutch", "nl"},    {"norwegian", "no"},
        {"polish", "pl"},   {"portuguese", "pt"}, {"romanian", "ro"}, {"russian", "ru"},  {"croatian", "hr"},
        {"slovak", "sk"},   {"albanian", "sq"},  {"swedish", "sv"},   {"thai", "th"},     {"turkish", "tr"}};
    const std::string name = Utf8Text::AsciiLower(languageName);
    for (const auto& [n, code] : codes)
        if (name == n) return code;
    // Already a code, or a locale such as "pt_BR".
    const bool letters = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) &&
                         std::isalpha(static_cast<unsigned char>(name[1]));
    if (letters && (name.size() == 2 || name[2] == '_' || name[2] == '-')) return name.substr(0, 2);
    return {};
}

// Needs a scheme, a host whose text from its first dot is exactly ".wikipedia.org", and a path
// starting with /wiki/. A host such as en.m.wikipedia.org fails, since ".m.wikipedia.org" is
// compared.
bool WikipediaProvider::ParsePageUrl(const std::string& url, std::string& language, std::string& title) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = url.find('/', hostStart);
    if (hostEnd == std::string::npos) return false;
    const std::string host = Utf8Text::AsciiLower(url.substr(hostStart, hostEnd - hostStart));
    const size_t dot = host.find('.');
    if (dot == std::string::npos || host.compare(dot, std::string::npos, ".wikipedia.org") != 0) return false;
    if (url.compare(hostEnd, 6, "/wiki/") != 0) return false;
    language = host.substr(0, dot);
    // The title is decoded, then cut at the first '?' or '#', then underscores become spaces:
    // "A_B?x=1" gives "A B".
    title = PercentDecode(url.substr(hostEnd + 6));
    const size_t cut = title.find_first_of("?#");
    if (cut != std::string::npos) title.resize(cut);
    std::replace(title.begin(), title.end(), '_', ' ');
    // Both parts must be non-empty, so an address ending at /wiki/ or a host starting with a dot
    // is rejected.
    return !language.empty() && !title.empty();
}

std::vector<std::string> WikipediaProvider::Languages() const {
    // The setting is lower-cased and stripped of every character but letters, digits and '-': " De
    // " becomes "de".
    std::string chosen = Utf8Text::AsciiLower(Value(LanguageSetting));
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(), [](char c) {
                     return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-');
                 }),
                 chosen.end());
    // Only an empty setting falls back to the program's language, which is used as returned,
    // without this cleaning.
    if (chosen.empty() && m_programLanguage) chosen = m_programLanguage();
    std::vector<std::string> list;
    // English is always last and never repeated: "de" gives {"de", "en"}, while "en" or nothing
    // gives {"en"}.
    if (!chosen.empty() && chosen != "en") list.push_back(chosen);
    list.push_back("en");
    return list;
}

std::string WikipediaProvider::ServerFor(const std::string& language) const {
    std::string server = Address(ServerSetting);
    const size_t at = server.find("{lang}");
    if (at != std::string::npos) server.replace(at, 6, language);
    return server;
}

// Returns true, with summary filled, only for an accepted page. stop is set when the request
// failed or the service asked to slow down, and FindSummary then gives up on every remaining
// title.
bool WikipediaProvider::Fetch(const std::string& language, const std::string& title, const std::string& wikidata,
                              bool linkedByMusicBrainz, Summary& summary, bool& stop) {
    // The REST path writes spaces as underscores, the same form the page addresses use.
    std::string path = title;
    std::replace(path.begin(), path.end(), ' ', '_');
    WebServiceClient::Config config;
    config.service = "wikipedia " + ServerFor(language);
    config.userAgent = UserAgent();
    WebServiceClient client(m_session, config, m_abort);
    WebServiceClient::Reply reply;
    const std::string server = ServerFor(language);
    if (!client.Get(server + "/api/rest_v1/page/summary/" + WebServiceClient::Encode(path), reply)) {
        stop = true;
        return false;
    }
    if (reply.status == 429 || reply.status == 503) {
        stop = true;  // asked to slow down: no further page now
        return false;
    }
    // Any other unsuccessful status, such as a missing page, rejects only this title, and the next
    // one is tried.
    if (!reply.ok()) return false;
    // Parsing without exceptions: a body that is not JSON yields a discarded value, which the
    // object check rejects.
    const json page = json::parse(reply.body, nullptr, false);
    if (!page.is_object()) return false;
    const std::string type = Text(page, "type");
    const std::string extract = Text(page, "extract");
    // Disambiguation lists and pages without a summary are no biography.
    if (type != "standard" || extract.empty()) {
        TRACE("@3 WikipediaProvider::Fetch. '%s' is of type '%s'\r\n", title.c_str(), type.c_str());
        return false;
    }
    const std::string item = Text(page, "wikibase_item");
    // A page whose Wikidata item differs from the artist's is about something else, even when
    // MusicBrainz linked it. When either item is unknown, the check is skipped.
    if (!wikidata.empty() && !item.empty() && item != wikidata) {
        TRACE("@2 WikipediaProvider::Fetch. '%s' is %s, not the artist's %s\r\n", title.c_str(), item.c_str(),
              wikidata.c_str());
        return false;
    }
    const bool confirmed = !wikidata.empty() && item == wikidata;
    // A matching item or a MusicBrainz link is enough; only a page found by name alone must pass
    // AboutMusic.
    if (!confirmed && !linkedByMusicBrainz && !AboutMusic(Text(page, "description"), extract)) {
        TRACE("@3 WikipediaProvider::Fetch. '%s' is not about a musician\r\n", title.c_str());
        return false;
    }
    summary.extract = extract;
    summary.language = language;
    // The summary's own desktop address is preferred, and otherwise one is built from the server
    // and the title.
    summary.page = Text(Member(Member(page, "content_urls"), "desktop"), "page");
    if (summary.page.empty()) summary.page = server + "/wiki/" + WebServiceClient::Encode(path);
    summary.image = Text(Member(page, "originalimage"), "source");
    summary.thumbnail = Text(Member(page, "thumbnail"), "source");
    return true;
}

bool WikipediaProvider::FindSummary(Summary& summary) {
    const std::string& artist = m_request.Artist();
    MusicBrainzClient mb(m_session, Address(MusicBrainzSetting), UserAgent(), m_interval, m_abort);
    MusicBrainzClient::Links links;
    // An empty id leaves links empty, so only the artist's name is tried, with no Wikidata check.
    const std::string id = mb.FindArtist(artist);
    if (!id.empty()) mb.ArtistLinks(id, links);
    for (const std::string& language : Languages()) {
        struct Candidate {
            std::string title;
            bool linked;
        };
        std::vector<Candidate> titles;
        // Linked pages in other languages are skipped here and are tried when their language comes
        // up in Languages().
        for (const std::string& url : links.wikipedia) {
            std::string lang, title;
            if (ParsePageUrl(url, lang, title) && lang == language) titles.push_back({title, true});
        }
        // The name is the last title for each language. With linked de and en pages and languages
        // {de, en}, the order is: de link, de name, en link, en name.
        titles.push_back({artist, false});
        for (const Candidate& c : titles) {
            bool stop = false;
            if (Fetch(language, c.title, links.wikidata, c.linked, summary, stop)) return true;
            // A refusal or an abort ends the whole search, later languages included, whereas an
            // ordinary rejection goes on to the next title.
            if (stop || Aborted()) return false;
        }
    }
    return false;
}

bool WikipediaProvider::GetNextResult(InfoResult& result) {
    if (m_request.Kind() == IRK_ArtistInfo) {
        // Once m_candidate is above zero, no further biography is looked up.
        if (m_candidate > 0) return false;  // one biography per request
        Summary summary;
        if (!FindSummary(summary)) return false;
        // The source stays beside the text wherever the text goes.
        m_text = summary.extract + "\n\n" + SourceWord + ": " + summary.page;
        // The provider name shows the wiki actually used, for example de.wikipedia.org when the
        // German page was accepted.
        m_providerName = summary.language + ".wikipedia.org";
        return Deliver(result);
    }
    // Pictures are written to the temp file, so nothing is searched without its path.
    if (m_request.Kind() != IRK_ArtistPicture || m_tempFile->Path().empty()) return false;
    // The search runs once until ResetCandidates; later calls only continue through m_pictures.
    if (!m_searched) {
        m_searched = true;
        Summary summary;
        if (FindSummary(summary)) {
            // What a summary asked over https names is fetched over https too.
            const bool secure = Utf8Text::StartsWithNoCase(ServerFor(summary.language), "https://");
            // The full image is tried before the thumbnail, and empty links are left out.
            for (const std::string& link : {summary.image, summary.thumbnail})
                if (!link.empty()) m_pictures.push_back(secure ? WebServiceClient::UpgradeToHttps(link) : link);
            m_pictureSource = summary.language + ".wikipedia.org";
        }
    }
    WebServiceClient::Config config;
    config.service = "wikipedia pictures";
    config.userAgent = UserAgent();
    config.accept = "image/*";
    WebServiceClient client(m_session, config, m_abort);
    // Each address is tried at most once: m_nextPicture advances before the outcome is known, and
    // a failed download or write moves on to the next address.
    while (m_nextPicture < m_pictures.size() && !Aborted()) {
        WebServiceClient::Reply reply;
        if (!client.Get(m_pictures[m_nextPicture++], reply)) continue;
        if (!reply.ok() || !m_tempFile->WritePicture(reply.body)) continue;
        // The result text is the temp file's path, not the picture's address.
        m_text = m_tempFile->Path();
        m_providerName = m_pictureSource;
        return Deliver(result);
    }
    return false;
}
