/*
 * Wraps a libcdio handle to read an audio CD's table of contents. Open installs the log handler
 * once per process and picks a driver from the source's extension; any other source is opened as a
 * device, or as the default drive when the source is empty. Sources with a track count of 0 are
 * refused. The queries turn libcdio's invalid markers into 0 or -1 and shift sector numbers by the
 * pregap.
 */
#include "platform/cdio/CdioDisc.h"

#include <cctype>
#include <mutex>
#include <sys/stat.h>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "platform/log/PlatformLog.h"

namespace {
CdIo_t* H(void* p) { return static_cast<CdIo_t*>(p); }

// libcdio's own messages go to our log, not to the terminal.
void LogHandler(cdio_log_level_t level, const char message[]) {
    if (level >= CDIO_LOG_WARN) PlatformLog::WriteText(std::string("@4 libcdio: ") + message + "\r\n");
}

bool EndsWith(const std::string& s, const char* suffix) {
    // Only s is lowered, so suffix must be given in lowercase. Example: "Disc.CUE" matches ".cue".
    const std::string x(suffix);
    if (s.size() < x.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - x.size() + i])) != x[i]) return false;
    return true;
}
}  // namespace

bool CdioDisc::IsDiscSource(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    if (S_ISBLK(st.st_mode)) return true;
    // Other regular files, including images with other extensions, are refused before libcdio is
    // tried.
    return S_ISREG(st.st_mode) && (EndsWith(path, ".cue") || EndsWith(path, ".toc") || EndsWith(path, ".nrg"));
}

std::unique_ptr<CdioDisc> CdioDisc::Open(const std::string& source, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(LogHandler); });
    CdIo_t* h = nullptr;
    if (EndsWith(source, ".cue")) h = cdio_open_cue(source.c_str());
    else if (EndsWith(source, ".toc")) h = cdio_open(source.c_str(), DRIVER_CDRDAO);
    else if (EndsWith(source, ".nrg")) h = cdio_open(source.c_str(), DRIVER_NRG);
    else h = cdio_open(source.empty() ? nullptr : source.c_str(), DRIVER_DEVICE);
    if (!h) {
        if (error) *error = "cannot open " + (source.empty() ? std::string("the CD drive") : source);
        return nullptr;
    }
    // Owned from here, so the early return below destroys the handle.
    std::unique_ptr<CdioDisc> disc(new CdioDisc(h));
    if (disc->TrackCount() == 0) {
        if (error) *error = "no table of contents (no disc?)";
        return nullptr;
    }
    return disc;
}

CdioDisc::~CdioDisc() { cdio_destroy(H(m_handle)); }

int CdioDisc::FirstTrack() const {
    const track_t t = cdio_get_first_track_num(H(m_handle));
    return t == CDIO_INVALID_TRACK ? 0 : t;
}

int CdioDisc::TrackCount() const {
    const track_t n = cdio_get_num_tracks(H(m_handle));
    return n == CDIO_INVALID_TRACK ? 0 : n;
}

bool CdioDisc::IsAudio(int track) const {
    return cdio_get_track_format(H(m_handle), static_cast<track_t>(track)) == TRACK_FORMAT_AUDIO;
}

int CdioDisc::StartFrame(int track) const {
    const lsn_t lsn = cdio_get_track_lsn(H(m_handle), static_cast<track_t>(track));
    // Adds the 150-sector, two-second pregap to libcdio's sector number to give the position a
    // player shows. Example: LSN 0 becomes frame 150.
    return lsn == CDIO_INVALID_LSN ? -1 : lsn + CDIO_PREGAP_SECTORS;
}

int CdioDisc::LeadOutFrame() const { return StartFrame(CDIO_CDROM_LEADOUT_TRACK); }
