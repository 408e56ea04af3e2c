/*
 * Fetches one track's lyrics from the LRCLIB web service. GetNextResult first asks for an exact
 * artist, title, album and length match, and on a 404 falls back to a search. It then reads the
 * chosen record into plain and synced text. The synced text stays in m_synced for GetSyncedLyrics,
 * and only the first call per request can succeed.
 */
#include "info/LrclibProvider.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Qlog.h"
#include "info/WebServiceClient.h"

using nlohmann::json;

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "LRCL",
                                   "LRCLIB",
                                   "Harmoria developers",
                                   "1",
                                   "1",
                                   "Lyrics, time-synced where available, from the open LRCLIB database",
                                   "https://lrclib.net",
                                   ""};

std::string Text(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Instrumental(const json& object) {
    auto it = object.find("instrumental");
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Seconds as a number (a whole or a fraction); -1 when absent.
double Length(const json& object) {
    auto it = object.find("duration");
    return it != object.end() && it->is_number() ? it->get<double>() : -1;
}

bool ReadObject(const json& record, std::string& plain, std::string& synced) {
    plain = Text(record, "plainLyrics");
    synced = Text(record, "syncedLyrics");
    // Synced text is kept only when SyncedLyrics::Parse finds lines in it. When the record has no
    // plain text, the plain text is rebuilt from those parsed lines.
    if (synced.empty() || SyncedLyrics::Parse(synced).empty()) synced.clear();
    if (plain.empty() && !synced.empty()) plain = SyncedLyrics::PlainText(SyncedLyrics::Parse(synced));
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r' || plain.back() == ' ')) plain.pop_back();
    // A record with no text but the instrumental flag set still counts. It is answered with the
    // fixed marker and no synced lyrics.
    if (plain.empty() && Instrumental(record)) {
        plain = LrclibProvider::InstrumentalText;
        synced.clear();
    }
    return !plain.empty();
}
}  // namespace

const char* const LrclibProvider::DefaultServer = "https://lrclib.net";
const char* const LrclibProvider::ServerSetting = "Server";
const char* const LrclibProvider::InstrumentalText = "[Instrumental]";

LrclibProvider::LrclibProvider()
    : ServiceInfoProvider({{ServerSetting, DefaultServer}, {ContactSetting, ""}}, kModuleInfo) {}

IInfoProvider* LrclibProvider::Clone() { return CopyInto(new LrclibProvider()); }

bool LrclibProvider::ReadRecord(const std::string& body, std::string& plain, std::string& synced) {
    plain.clear();
    synced.clear();
    const json record = json::parse(body, nullptr, false);
    return record.is_object() && ReadObject(record, plain, synced);
}

std::string LrclibProvider::BestSearchHit(const std::string& body, int lengthSeconds) {
    const json list = json::parse(body, nullptr, false);
    if (!list.is_array()) return {};
    const json* best = nullptr;
    bool bestSynced = false;
    for (const json& record : list) {
        if (!record.is_object()) continue;
        const double length = Length(record);
        // With lengthSeconds 200 and tolerance 2, a record of 201.5 seconds passes. One of 203
        // seconds, or one without a duration, is skipped; a length of 0 accepts every record.
        if (lengthSeconds > 0 && (length < 0 || std::fabs(length - lengthSeconds) > LengthTolerance)) continue;
        std::string plain, synced;
        if (!ReadObject(record, plain, synced)) continue;
        // The first usable record is taken. It is replaced only by the first later record with
        // synced lyrics, and only while the best so far has none.
        if (!best || (!bestSynced && !synced.empty())) {
            best = &record;
            bestSynced = !synced.empty();
        }
    }
    // The record is returned as JSON text so that ReadRecord can read it again.
    return best ? best->dump() : std::string();
}

bool LrclibProvider::GetNextResult(InfoResult& result) {
    if (m_request.Kind() != IRK_Lyrics || m_candidate > 0) return false;  // one answer per request
    // Cleared before the look-up so that any failure below leaves GetSyncedLyrics empty instead of
    // holding the previous answer's lines.
    m_synced.clear();
    const std::string server = Address(ServerSetting);
    WebServiceClient::Config config;
    config.service = "lrclib " + server;
    config.userAgent = UserAgent();
    WebServiceClient client(m_session, config, m_abort);

    const std::string artist = WebServiceClient::Encode(m_request.Artist());
    const std::string title = WebServiceClient::Encode(m_request.Title());
    std::string url = server + "/api/get?artist_name=" + artist + "&track_name=" + title;
    if (!m_request.AlbumHint().empty()) url += "&album_name=" + WebServiceClient::Encode(m_request.AlbumHint());
    if (m_request.LengthSeconds() > 0) url += "&duration=" + std::to_string(m_request.LengthSeconds());
    WebServiceClient::Reply reply;
    // A failed transfer returns false; of the replies, only success and 404 go on.
    if (!client.Get(url, reply)) return false;
    std::string record;
    if (reply.ok()) {
        record = reply.body;
    } else if (reply.status == 404) {
        // Not known under this exact signature: the nearest record of a search.
        if (!client.Get(server + "/api/search?track_name=" + title + "&artist_name=" + artist, reply)) return false;
        if (!reply.ok()) {
            TRACE("@1 LrclibProvider::GetNextResult. Search answered %ld\r\n", reply.status);
            return false;
        }
        // The search URL carries only title and artist; BestSearchHit applies the track length
        // locally.
        record = BestSearchHit(reply.body, m_request.LengthSeconds());
    } else {
        TRACE("@1 LrclibProvider::GetNextResult. Answer %ld\r\n", reply.status);
        return false;
    }
    std::string plain, synced;
    if (record.empty() || !ReadRecord(record, plain, synced)) return false;
    m_text = plain;
    m_synced = synced;
    // The name reported with the result is this module's IPI_Name entry.
    m_providerName = kModuleInfo[IPI_Name];
    return Deliver(result);
}
