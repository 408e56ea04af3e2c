#pragma once
// Length of a local media file through libavformat, without any audio output.
// Only the "file" protocol is allowed. One probe per file; not shared between threads.
#include <string>

struct AVFormatContext;

class MediaProbe {
public:
    explicit MediaProbe(const std::string& path);
    ~MediaProbe();
    MediaProbe(const MediaProbe&) = delete;
    MediaProbe& operator=(const MediaProbe&) = delete;

    bool IsOpen() const { return m_ctx != nullptr; }
    // Whether the file has an audio or a video stream.
    bool HasMedia() const;
    // Seconds as the container and stream headers tell it (estimated for raw streams);
    // <= 0 when unknown.
    double Duration() const;
    // Seconds found by reading every packet of the main stream: exact for streams whose
    // headers only allow an estimate (VBR MP3 without an index). Falls back to
    // Duration() when the packets carry no times. <= 0 when unknown.
    double ScanDuration();

    // Opens, measures and closes; <= 0 when the file cannot be opened or has no length.
    static double ProbeDuration(const std::string& path, bool scanPackets);

private:
    int MainStream() const;
    AVFormatContext* m_ctx = nullptr;
};
