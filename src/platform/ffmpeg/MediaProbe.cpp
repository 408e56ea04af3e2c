/*
 * Opens a local file through libavformat, limited to the file protocol, and keeps the format
 * context for the probe's lifetime. The constructor leaves m_ctx null on any failure, so each
 * query checks it first, directly or through MainStream. MainStream picks the stream every measure
 * uses, audio before video. Duration only reads what the headers stored, while ScanDuration reads
 * the packets to the end and falls back to Duration when they give no time.
 */
#include "platform/ffmpeg/MediaProbe.h"

#include <algorithm>
#include <cstdint>

#include "platform/ffmpeg/FfmpegApi.h"

MediaProbe::MediaProbe(const std::string& path) {
    // An empty path or an FFmpeg that could not be loaded leaves m_ctx null, so IsOpen reports
    // false.
    if (path.empty() || !FfmpegApi::Available()) return;
    AVDictionary* opts = nullptr;
    // The whitelist limits which protocols the demuxer may open, including for any references
    // found inside the file.
    Ff().av_dict_set(&opts, "protocol_whitelist", "file", 0);
    AVFormatContext* ctx = nullptr;
    // The "file:" prefix keeps a ':' inside a name from being read as a protocol.
    const std::string url = "file:" + path;
    int rc = Ff().avformat_open_input(&ctx, url.c_str(), nullptr, &opts);
    // avformat_open_input takes out the entries it used; whatever is left, or nothing, is freed
    // here.
    Ff().av_dict_free(&opts);
    if (rc < 0) return;  // ctx is freed by avformat_open_input on failure
    // Gathering stream info fills in the codec parameters and durations that av_find_best_stream
    // and Duration read.
    if (Ff().avformat_find_stream_info(ctx, nullptr) < 0) {
        Ff().avformat_close_input(&ctx);
        return;
    }
    m_ctx = ctx;
}

MediaProbe::~MediaProbe() {
    if (m_ctx) Ff().avformat_close_input(&m_ctx);
}

int MediaProbe::MainStream() const {
    if (!m_ctx) return -1;
    // A file with both an audio and a video stream is measured by its audio.
    int s = Ff().av_find_best_stream(m_ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s < 0) s = Ff().av_find_best_stream(m_ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return s;
}

bool MediaProbe::HasMedia() const { return MainStream() >= 0; }

double MediaProbe::Duration() const {
    if (!m_ctx) return 0;
    // The container duration is in AV_TIME_BASE units: 3500000 gives 3.5 seconds.
    if (m_ctx->duration != AV_NOPTS_VALUE && m_ctx->duration > 0)
        return static_cast<double>(m_ctx->duration) / AV_TIME_BASE;
    int s = MainStream();
    if (s < 0) return 0;
    const AVStream* st = m_ctx->streams[s];
    // The stream duration is in its own time base: 441000 ticks at 1/44100 gives 10 seconds.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return st->duration * av_q2d(st->time_base);
    return 0;
}

double MediaProbe::ScanDuration() {
    int s = MainStream();
    if (s < 0) return 0;
    const AVStream* st = m_ctx->streams[s];
    AVPacket* pkt = Ff().av_packet_alloc();
    // Without a packet to read into, the header value is the best available.
    if (!pkt) return Duration();
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    int64_t summed = 0;
    // Packets read while the stream info was gathered are handed out again, so this
    // sees the stream from its start.
    while (Ff().av_read_frame(m_ctx, pkt) >= 0) {
        if (pkt->stream_index == s) {
            int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (pkt->duration > 0) summed += pkt->duration;
            if (t != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE || t < first) first = t;
                // A packet's end is its time plus its duration, with a negative duration counted
                // as 0.
                int64_t e = t + std::max<int64_t>(pkt->duration, 0);
                if (end == AV_NOPTS_VALUE || e > end) end = e;
            }
        }
        Ff().av_packet_unref(pkt);
    }
    Ff().av_packet_free(&pkt);
    double seconds = 0;
    if (first != AV_NOPTS_VALUE && end > first) {
        // An earlier stream start_time widens the span: start_time 0, first packet at 1152, end
        // 442152 at 1/44100 gives about 10.03 seconds.
        int64_t start = st->start_time != AV_NOPTS_VALUE ? std::min(st->start_time, first) : first;
        seconds = (end - start) * av_q2d(st->time_base);
    } else if (summed > 0) {
        seconds = summed * av_q2d(st->time_base);
    }
    return seconds > 0 ? seconds : Duration();
}

// A temporary probe closes the file again when it goes out of scope; 0 when it could not be
// opened.
double MediaProbe::ProbeDuration(const std::string& path, bool scanPackets) {
    MediaProbe probe(path);
    if (!probe.IsOpen()) return 0;
    return scanPackets ? probe.ScanDuration() : probe.Duration();
}
