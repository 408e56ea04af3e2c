#pragma once
// One local audio file decoded by FFmpeg into interleaved float frames of a fixed rate
// and channel count. The codec's native sample format is converted once (by hand for
// the common layouts at the mixing rate, else by libswresample). Not thread-safe: one
// user at a time.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class FfmpegAudioDecoder {
public:
    enum Result {
        Ok = 0,
        FileOpen,  // missing, unreadable, or not a local file
        FileForm,  // no demuxer understands it
        NoCodec,   // no audio stream, no decoder for it, or FFmpeg could not be loaded
        Memory,
    };
    struct Info {
        int sampleRate = 0;
        int channels = 0;
        int bits = 0;  // of the source samples; 0 for lossy codecs
        std::string codec;
        std::string format;
    };

    FfmpegAudioDecoder();
    ~FfmpegAudioDecoder();
    FfmpegAudioDecoder(const FfmpegAudioDecoder&) = delete;
    FfmpegAudioDecoder& operator=(const FfmpegAudioDecoder&) = delete;

    // moduleOnly: only the tracker-module demuxer. prescan: scan every packet for the
    // length even when the container claims to know it (it is scanned anyway when the
    // container only estimates from the bit rate).
    Result Open(const std::string& path, bool moduleOnly, bool prescan, int outRate, int outChannels);

    // Up to `frames` frames into `out`; fewer only at the end. 0 at the end.
    size_t Read(float* out, size_t frames);
    // Decodes the next frames ahead when none wait, so the next Read starts without
    // touching the file. false at the end.
    bool Prefetch();
    // Positions exactly (decodes from the preceding seek point and drops the excess).
    bool Seek(double seconds);
    // Exact length in seconds.
    double Length() const { return m_length; }
    int64_t LengthFrames() const { return m_lengthFrames; }
    const Info& GetInfo() const { return m_info; }

    static bool HasDecoder(const char* name);
    // Routes FFmpeg's own messages into the program's log (once per process).
    static void InstallLogHandler();

private:
    bool DecodeMore();  // refills m_pending; false at the end
    void Convert(const AVFrame* frame);
    double ScanLength();
    double DecodeLength();
    static bool ReadLameTag(const std::string& path, int* delay, int* padding);
    // The sample count an iTunSMPB tag gives, or -1.
    int64_t ITunesSampleCount() const;
    void Close();

    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_dec = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_swr = nullptr;
    int m_stream = -1;
    int m_outRate = 44100;
    int m_outChannels = 2;
    bool m_lossless = false;
    bool m_needsIndex = false;  // an MP3 not scanned yet: scan before the first seek
    int m_swrInRate = 0, m_swrInFormat = -1, m_swrInChannels = 0;
    bool m_flushing = false, m_ended = false, m_swrDrained = false;
    // Grows without zeroing what is about to be overwritten anyway.
    struct FloatBuffer {
        std::unique_ptr<float[]> buf;
        size_t used = 0, capacity = 0;
        void resize(size_t n) {
            if (n > capacity) {
                auto bigger = std::make_unique_for_overwrite<float[]>(n);
                std::copy_n(buf.get(), used, bigger.get());
                buf = std::move(bigger);
                capacity = n;
            }
            used = n;
        }
        void clear() { used = 0; }
        size_t size() const { return used; }
        float* data() { return buf.get(); }
    };
    FloatBuffer m_pending;
    size_t m_pendingPos = 0;
    // An AAC stream in MP4 ends where its edit list or iTunSMPB says, not with the
    // encoder's padding of its last frame: output frame of that end, -1 when unlimited.
    int64_t m_endFrame = -1;
    int64_t m_outPos = 0;       // output frame of the next frame Read gives
    int64_t m_skip = 0;         // frames still to drop after a seek
    int64_t m_seekTarget = -1;  // output frame wanted after a seek, until the first frame
    double m_length = 0;
    double m_measured = -1;      // the last length measured by decoding, before rewinding
    double m_reopenLength = -1;  // the length while a file that can't rewind is opened again
    int64_t m_lengthFrames = 0;
    int64_t m_startPts = 0;
    Info m_info;
};
