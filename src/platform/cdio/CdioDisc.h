#pragma once
// The table of contents of an audio CD, through libcdio: a drive ("/dev/sr0") or a disc
// image (".cue", ".toc", ".nrg"). Positions are absolute frames (75 a second) counted as
// a player shows them, the two-second lead-in included.
#include <memory>
#include <string>

class CdioDisc {
public:
    // Null with a reason when the source can't be opened or has no table of contents.
    static std::unique_ptr<CdioDisc> Open(const std::string& source, std::string* error = nullptr);
    ~CdioDisc();
    CdioDisc(const CdioDisc&) = delete;
    CdioDisc& operator=(const CdioDisc&) = delete;

    // Whether the source looks like something libcdio reads: a block device or an image file.
    static bool IsDiscSource(const std::string& path);

    int FirstTrack() const;
    int TrackCount() const;  // 0 when unknown
    // -1 / false when the track doesn't exist.
    bool IsAudio(int track) const;
    int StartFrame(int track) const;
    // The frame right after the last track.
    int LeadOutFrame() const;

private:
    explicit CdioDisc(void* handle) : m_handle(handle) {}
    void* m_handle;  // CdIo_t*
};
