/*
 * Finds album cover pictures in two steps. On the first GetNextResult of a request, a
 * MusicBrainzClient looks up the album groups that match the artist and album. Each call after
 * that fetches the front picture of the next group from the cover server and writes it into this
 * provider's temp file. m_groups, m_next and m_searched carry that progress from one call to the
 * next, and ResetCandidates clears them.
 */
#include "info/CoverArtProvider.h"

#include "core/Qlog.h"
#include "info/MusicBrainzClient.h"
#include "info/WebServiceClient.h"

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "MBCA",
                                   "Cover Art Archive",
                                   "Harmoria developers",
                                   "1",
                                   "1",
                                   "Album covers found through the open music encyclopedia and its cover archive",
                                   "https://coverartarchive.org",
                                   ""};

}  // namespace

const char* const CoverArtProvider::DefaultCoverServer = "https://coverartarchive.org";
const char* const CoverArtProvider::MusicBrainzSetting = "MusicBrainz server";
const char* const CoverArtProvider::CoverSetting = "Cover Art Archive server";

// Each constructor takes the next number, so every instance, clones included, gives
// ProviderTempFile a different number alongside "caa".
std::atomic<int> CoverArtProvider::s_instances{0};

CoverArtProvider::CoverArtProvider(std::chrono::milliseconds interval)
    : ServiceInfoProvider({{MusicBrainzSetting, MusicBrainzClient::DefaultBaseUrl},
                           {CoverSetting, DefaultCoverServer},
                           {ContactSetting, ""}},
                          kModuleInfo),
      m_interval(interval),
      m_tempFile(std::make_unique<ProviderTempFile>("caa", s_instances.fetch_add(1))) {}

IInfoProvider* CoverArtProvider::Clone() { return CopyInto(new CoverArtProvider(m_interval)); }

// After this, the next GetNextResult searches the encyclopedia again and starts from the first
// group.
void CoverArtProvider::ResetCandidates() {
    m_groups.clear();
    m_next = 0;
    m_searched = false;
}

bool CoverArtProvider::GetNextResult(InfoResult& result) {
    // Only album pictures are handled. With no temp file path there is nowhere to put a download,
    // so every request is refused.
    if (m_request.Kind() != IRK_AlbumPicture || m_tempFile->Path().empty()) return false;
    // The encyclopedia is asked only once per request, and each lookup waits m_interval between
    // calls. Later calls go on through the groups already found.
    if (!m_searched) {
        m_searched = true;
        MusicBrainzClient mb(m_session, Address(MusicBrainzSetting), UserAgent(), m_interval, m_abort);
        m_groups = mb.FindReleaseGroups(m_request.Artist(), m_request.Album());
        TRACE("@3 CoverArtProvider::GetNextResult. %d album group(s)\r\n", static_cast<int>(m_groups.size()));
    }
    WebServiceClient::Config config;
    config.service = "coverart " + Address(CoverSetting);
    config.userAgent = UserAgent();
    config.accept = "image/*";
    WebServiceClient client(m_session, config, m_abort);
    // m_next moves past a group before that group is fetched, so a group that fails is not tried
    // again on the next call.
    while (m_next < m_groups.size() && !Aborted()) {
        const std::string& group = m_groups[m_next++];
        // With PictureSize 500 the address is the cover server, then "/release-group/", then the
        // group, then "/front-500".
        const std::string url =
            Address(CoverSetting) + "/release-group/" + group + "/front-" + std::to_string(PictureSize);
        WebServiceClient::Reply reply;
        if (!client.Get(url, reply)) return false;  // the archive is unreachable: no other group will do better
        if (!reply.ok()) {
            // 404: this group has no front picture; 400: not an identifier it takes.
            TRACE("@3 CoverArtProvider::GetNextResult. %s answered %ld\r\n", group.c_str(), reply.status);
            if (reply.status == 404 || reply.status == 400) continue;
            return false;
        }
        // If the temp file does not take the reply, this group is skipped and the loop goes on
        // with the next one.
        if (!m_tempFile->WritePicture(reply.body)) {
            TRACE("@1 CoverArtProvider::GetNextResult. No picture written for %s\r\n", group.c_str());
            continue;
        }
        // Every result names the same temp file, so the next picture delivered overwrites the
        // previous one.
        m_text = m_tempFile->Path();
        m_providerName = kModuleInfo[IPI_Name];
        return Deliver(result);
    }
    return false;
}
