#include "platform/ffmpeg/FfmpegAudioDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "platform/log/PlatformLog.h"
#include "platform/ffmpeg/FfmpegApi.h"

namespace {

void LogCallback(void* avcl, int level, const char* fmt, va_list vl) {
    if (level > AV_LOG_WARNING) return;
    thread_local int printPrefix = 1;
    char line[1024];
    Ff().av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &printPrefix);
    // FFmpeg's text is outside text: never a format.
    PlatformLog::WriteText(std::string("@4 FFmpeg: ") + line);
}

template <typename T>
inline float ToFloat(T v);
template <>
inline float ToFloat<float>(float v) { return v; }
template <>
inline float ToFloat<double>(double v) { return static_cast<float>(v); }
template <>
inline float ToFloat<int16_t>(int16_t v) { return v * (1.0f / 32768.0f); }
template <>
inline float ToFloat<int32_t>(int32_t v) { return static_cast<float>(v) * (1.0f / 2147483648.0f); }
template <>
inline float ToFloat<uint8_t>(uint8_t v) { return (static_cast<int>(v) - 128) * (1.0f / 128.0f); }

// Interleaved stereo float out of a mono or stereo frame, planar or packed.
template <typename T>
void ConvertToStereo(const AVFrame* f, int channels, bool planar, float* out) {
    const int n = f->nb_samples;
    if (channels == 1) {
        const T* s = reinterpret_cast<const T*>(f->extended_data[0]);
        for (int i = 0; i < n; ++i) {
            float v = ToFloat<T>(s[i]);
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
    } else if (planar) {
        const T* l = reinterpret_cast<const T*>(f->extended_data[0]);
        const T* r = reinterpret_cast<const T*>(f->extended_data[1]);
        for (int i = 0; i < n; ++i) {
            out[2 * i] = ToFloat<T>(l[i]);
            out[2 * i + 1] = ToFloat<T>(r[i]);
        }
    } else {
        const T* s = reinterpret_cast<const T*>(f->extended_data[0]);
        for (int i = 0; i < 2 * n; ++i) out[i] = ToFloat<T>(s[i]);
    }
}

bool DirectFormat(int format) {
    switch (format) {
        case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_DBL: case AV_SAMPLE_FMT_DBLP:
        case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_U8P:
            return true;
        default:
            return false;
    }
}

}  // namespace

void FfmpegAudioDecoder::InstallLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (FfmpegApi::Available()) Ff().av_log_set_callback(LogCallback);
    });
}

bool FfmpegAudioDecoder::HasDecoder(const char* name) {
    return name && FfmpegApi::Available() && Ff().avcodec_find_decoder_by_name(name) != nullptr;
}

FfmpegAudioDecoder::FfmpegAudioDecoder() = default;

FfmpegAudioDecoder::~FfmpegAudioDecoder() { Close(); }

void FfmpegAudioDecoder::Close() {
    if (m_swr) Ff().swr_free(&m_swr);
    if (m_frame) Ff().av_frame_free(&m_frame);
    if (m_pkt) Ff().av_packet_free(&m_pkt);
    if (m_dec) Ff().avcodec_free_context(&m_dec);
    if (m_fmt) Ff().avformat_close_input(&m_fmt);
}

FfmpegAudioDecoder::Result FfmpegAudioDecoder::Open(const std::string& path, bool moduleOnly, bool prescan,
                                                    int outRate, int outChannels) {
    InstallLogHandler();
    Close();
    m_outRate = outRate > 0 ? outRate : 44100;
    m_outChannels = outChannels > 0 ? outChannels : 2;

    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileOpen;
    if (!FfmpegApi::Available()) return NoCodec;  // the reason was logged once

    const AVInputFormat* forced = nullptr;
    if (moduleOnly) {
        forced = Ff().av_find_input_format("libopenmpt");
        if (!forced) return FileForm;
    }
    // Local files only: the "file:" prefix keeps a name with a colon from being read as
    // a protocol, and the whitelist stops any demuxer from opening something else.
    AVDictionary* opts = nullptr;
    Ff().av_dict_set(&opts, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    int r = Ff().avformat_open_input(&m_fmt, url.c_str(), forced, &opts);
    Ff().av_dict_free(&opts);
    if (r < 0) {
        m_fmt = nullptr;
        return (r == AVERROR(ENOENT) || r == AVERROR(EACCES)) ? FileOpen : FileForm;
    }
    if (Ff().avformat_find_stream_info(m_fmt, nullptr) < 0) return FileForm;

    const AVCodec* codec = nullptr;
    m_stream = Ff().av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream == AVERROR_DECODER_NOT_FOUND) return NoCodec;
    if (m_stream < 0) return FileForm;  // no audio in it: not a format we play
    if (!codec) return NoCodec;
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i)
        if (static_cast<int>(i) != m_stream) m_fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = m_fmt->streams[m_stream];

    m_dec = Ff().avcodec_alloc_context3(codec);
    m_pkt = Ff().av_packet_alloc();
    m_frame = Ff().av_frame_alloc();
    if (!m_dec || !m_pkt || !m_frame) return Memory;
    if (Ff().avcodec_parameters_to_context(m_dec, stream->codecpar) < 0) return NoCodec;
    m_dec->thread_count = 1;  // audio decoders gain nothing from threads but overhead
    m_dec->pkt_timebase = stream->time_base;
    if (Ff().avcodec_open2(m_dec, codec, nullptr) < 0) return NoCodec;

    m_info.sampleRate = stream->codecpar->sample_rate;
    m_info.channels = stream->codecpar->ch_layout.nb_channels;
    const AVCodecDescriptor* desc = Ff().avcodec_descriptor_get(stream->codecpar->codec_id);
    m_lossless = desc && (desc->props & AV_CODEC_PROP_LOSSLESS);
    m_info.bits = !m_lossless ? 0
                  : stream->codecpar->bits_per_raw_sample ? stream->codecpar->bits_per_raw_sample
                                                          : stream->codecpar->bits_per_coded_sample;
    m_info.codec = codec->name;
    m_info.format = m_fmt->iformat->name;
    m_startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (m_info.sampleRate <= 0 || m_info.channels <= 0) return NoCodec;

    // The length must be exact; a bit-rate guess (VBR MP3 without a header) isn't, so
    // then every packet is scanned. An MP3 header counts frames including the encoder's
    // delay and padding, which decoding drops: its LAME tag says how many; without one
    // the file is scanned too. The scan also indexes every packet, which makes MP3
    // seeks exact; an MP3 not scanned at open is scanned before its first seek.
    // Modules are rendered by their demuxer, so scanning one would play it through:
    // their length comes from the module itself.
    bool isModule = m_info.format == "libopenmpt";
    // Some demuxers (Musepack SV8) give 0 for a length they don't know.
    const bool streamKnows = stream->duration != AV_NOPTS_VALUE && stream->duration > 0;
    const bool formatKnows = m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0;
    bool estimated = m_fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || (!streamKnows && !formatKnows);
    bool isMp3 = stream->codecpar->codec_id == AV_CODEC_ID_MP3;
    int delay = 0, padding = 0;
    if (isMp3 && !prescan && !estimated && streamKnows &&
        ReadLameTag(path, &delay, &padding)) {
        int64_t samples = Ff().av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_info.sampleRate});
        m_length = static_cast<double>(samples - delay - padding) / m_info.sampleRate;
        m_needsIndex = true;
    } else if (stream->codecpar->codec_id == AV_CODEC_ID_MUSEPACK8 && !streamKnows) {
        // Its packets carry no usable durations either: only decoding tells.
        m_length = DecodeLength();
        if (m_length < 0) return FileForm;
    } else if (!isModule && (prescan || estimated || isMp3)) {
        // Raw streams whose packets carry no times at all (Shorten): only decoding tells.
        const bool untimed = (m_fmt->iformat->flags & AVFMT_NOTIMESTAMPS) && !streamKnows && !formatKnows;
        if (m_reopenLength >= 0) {
            m_length = m_reopenLength;  // measured before the file was opened again
        } else {
            m_measured = -1;
            m_length = untimed ? DecodeLength() : ScanLength();
            if (m_length < 0 && m_measured > 0) {
                // Measured, but the demuxer can't go back to the start: open it afresh.
                m_reopenLength = m_measured;
                const Result again = Open(path, moduleOnly, false, outRate, outChannels);
                m_reopenLength = -1;
                return again;
            }
            if (m_length < 0) return FileForm;
        }
    } else if (streamKnows) {
        m_length = stream->duration * av_q2d(stream->time_base);
        // An Ogg Opus stream's duration counts the pre-skip (48 kHz samples) that its
        // decoder drops.
        if (stream->codecpar->codec_id == AV_CODEC_ID_OPUS && m_info.format == "ogg" &&
            stream->codecpar->initial_padding > 0)
            m_length -= stream->codecpar->initial_padding / 48000.0;
    } else if (formatKnows) {
        m_length = m_fmt->duration / static_cast<double>(AV_TIME_BASE);
    }
    // An AAC encoder pads its last frame, and the MP4 demuxer drops only the start's
    // priming samples: the real end comes from the edit list (the stream's duration)
    // or, in files without one, from the sample count of the iTunSMPB tag. A length
    // measured otherwise (fragments without a duration) doesn't cut the stream.
    m_endFrame = -1;
    m_outPos = 0;
    bool exactEnd = false;
    if (stream->codecpar->codec_id == AV_CODEC_ID_AAC && m_info.format.rfind("mov,", 0) == 0) {
        exactEnd = streamKnows;
        if (int64_t samples = ITunesSampleCount(); samples > 0) {
            m_length = static_cast<double>(samples) / m_info.sampleRate;
            exactEnd = true;
        }
    }
    if (m_length < 0) m_length = 0;
    m_lengthFrames = static_cast<int64_t>(m_length * m_outRate + 0.5);
    if (exactEnd && m_length > 0) m_endFrame = m_lengthFrames;
    return Ok;
}

int64_t FfmpegAudioDecoder::ITunesSampleCount() const {
    const AVDictionaryEntry* e = Ff().av_dict_get(m_fmt->metadata, "iTunSMPB", nullptr, 0);
    if (!e) e = Ff().av_dict_get(m_fmt->streams[m_stream]->metadata, "iTunSMPB", nullptr, 0);
    if (!e || !e->value) return -1;
    // " 00000000 PRIMING PADDING SAMPLECOUNT ...", all hexadecimal.
    unsigned priming = 0, padding = 0;
    unsigned long long samples = 0;
    if (std::sscanf(e->value, " %*x %x %x %llx", &priming, &padding, &samples) != 3) return -1;
    return samples > 0 && samples < (1ull << 40) ? static_cast<int64_t>(samples) : -1;
}

// The encoder delay and padding of an MP3 from the LAME tag in its first frame (after
// any ID3v2 tag): the 24 bits after the encoder name and the fields before them.
bool FfmpegAudioDecoder::ReadLameTag(const std::string& path, int* delay, int* padding) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char b[4096];
    size_t n = std::fread(b, 1, 10, f);
    long offset = 0;
    if (n == 10 && std::memcmp(b, "ID3", 3) == 0) {
        offset = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
        if (b[5] & 0x10) offset += 10;  // footer
    }
    bool ok = std::fseek(f, offset, SEEK_SET) == 0;
    n = ok ? std::fread(b, 1, sizeof b, f) : 0;
    std::fclose(f);
    if (n < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0 || ((b[1] >> 1) & 3) != 1) return false;  // layer III
    const bool mpeg1 = ((b[1] >> 3) & 3) == 3;
    const bool mono = (b[3] >> 6) == 3;
    size_t p = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (p + 8 > n || (std::memcmp(b + p, "Xing", 4) != 0 && std::memcmp(b + p, "Info", 4) != 0)) return false;
    const unsigned flags = b[p + 7];
    p += 8;
    if (flags & 1) p += 4;    // frames
    if (flags & 2) p += 4;    // bytes
    if (flags & 4) p += 100;  // seek table
    if (flags & 8) p += 4;    // quality
    if (p + 24 > n) return false;
    if (std::memcmp(b + p, "LAME", 4) != 0 && std::memcmp(b + p, "Lavc", 4) != 0 && std::memcmp(b + p, "Lavf", 4) != 0)
        return false;
    const unsigned char* d = b + p + 21;
    *delay = d[0] << 4 | d[1] >> 4;
    *padding = (d[1] & 0x0F) << 8 | d[2];
    return true;
}

double FfmpegAudioDecoder::DecodeLength() {
    int64_t samples = 0;
    bool flushing = false;
    while (true) {
        int r = Ff().avcodec_receive_frame(m_dec, m_frame);
        if (r == 0) {
            samples += m_frame->nb_samples;
            Ff().av_frame_unref(m_frame);
            continue;
        }
        if (r != AVERROR(EAGAIN) || flushing) break;
        if (Ff().av_read_frame(m_fmt, m_pkt) < 0) {
            Ff().avcodec_send_packet(m_dec, nullptr);
            flushing = true;
            continue;
        }
        if (m_pkt->stream_index == m_stream) Ff().avcodec_send_packet(m_dec, m_pkt);
        Ff().av_packet_unref(m_pkt);
    }
    Ff().avcodec_flush_buffers(m_dec);
    m_measured = static_cast<double>(samples) / m_info.sampleRate;
    if (Ff().av_seek_frame(m_fmt, m_stream, m_startPts, AVSEEK_FLAG_BACKWARD) < 0 &&
        Ff().avformat_seek_file(m_fmt, m_stream, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0)
        return -1;
    return m_measured;
}

double FfmpegAudioDecoder::ScanLength() {
    AVStream* stream = m_fmt->streams[m_stream];
    int64_t end = AV_NOPTS_VALUE;
    int64_t sum = 0;
    int64_t startSkip = 0, endPadding = 0;  // samples the decoder will drop
    while (Ff().av_read_frame(m_fmt, m_pkt) >= 0) {
        if (m_pkt->stream_index == m_stream) {
            sum += m_pkt->duration;
            if (m_pkt->pts != AV_NOPTS_VALUE) end = std::max(end, m_pkt->pts + m_pkt->duration);
            size_t size = 0;
            const uint8_t* skip = Ff().av_packet_get_side_data(m_pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8) {
                startSkip = std::max<int64_t>(startSkip, AV_RL32(skip));
                endPadding += AV_RL32(skip + 4);
            }
        }
        Ff().av_packet_unref(m_pkt);
    }
    double tb = av_q2d(stream->time_base);
    double length = end != AV_NOPTS_VALUE ? (end - m_startPts) * tb : sum * tb;
    length -= static_cast<double>(startSkip + endPadding) / m_info.sampleRate;
    // Back to the start; the scan has indexed the packets, so later seeks are exact too.
    if (Ff().av_seek_frame(m_fmt, m_stream, m_startPts, AVSEEK_FLAG_BACKWARD) < 0 &&
        Ff().avformat_seek_file(m_fmt, m_stream, INT64_MIN, m_startPts, m_startPts, AVSEEK_FLAG_BYTE) < 0)
        return -1;
    return length;
}

bool FfmpegAudioDecoder::Seek(double seconds) {
    if (!m_fmt) return false;
    if (seconds < 0) seconds = 0;
    AVStream* stream = m_fmt->streams[m_stream];
    if (m_needsIndex) {
        m_needsIndex = false;
        if (ScanLength() < 0) return false;
    }
    int64_t target = static_cast<int64_t>(seconds * m_outRate + 0.5);
    // Lossy decoders need a few frames before the target to rebuild their state (the
    // MP3 bit reservoir, overlapping transforms); what they give for those is dropped.
    int64_t preroll = m_lossless ? 0 : m_outRate / 10;
    int64_t ts = m_startPts + Ff().av_rescale_q(std::max<int64_t>(0, target - preroll), AVRational{1, m_outRate},
                                           stream->time_base);
    int r = Ff().avformat_seek_file(m_fmt, m_stream, INT64_MIN, ts, ts, 0);
    if (r < 0) r = Ff().av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) return false;
    Ff().avcodec_flush_buffers(m_dec);
    if (m_swr) Ff().swr_free(&m_swr);
    m_swrInRate = 0;
    m_swrInFormat = -1;
    m_swrInChannels = 0;
    m_pending.clear();
    m_pendingPos = 0;
    m_flushing = m_ended = m_swrDrained = false;
    m_skip = 0;
    m_seekTarget = target;
    m_outPos = target;
    return true;
}

size_t FfmpegAudioDecoder::Read(float* out, size_t frames) {
    if (!m_fmt) return 0;
    if (m_endFrame >= 0) frames = static_cast<size_t>(std::clamp<int64_t>(m_endFrame - m_outPos, 0, static_cast<int64_t>(frames)));
    const size_t ch = static_cast<size_t>(m_outChannels);
    size_t done = 0;
    while (done < frames) {
        size_t available = m_pending.size() / ch - m_pendingPos;
        if (available == 0) {
            if (!DecodeMore()) break;
            continue;
        }
        size_t n = std::min(available, frames - done);
        std::memcpy(out + done * ch, m_pending.data() + m_pendingPos * ch, n * ch * sizeof(float));
        m_pendingPos += n;
        done += n;
    }
    m_outPos += static_cast<int64_t>(done);
    return done;
}

bool FfmpegAudioDecoder::Prefetch() {
    if (!m_fmt) return false;
    if (m_pending.size() / static_cast<size_t>(m_outChannels) > m_pendingPos) return true;
    return DecodeMore();
}

bool FfmpegAudioDecoder::DecodeMore() {
    m_pending.clear();
    m_pendingPos = 0;
    while (!m_ended) {
        int r = Ff().avcodec_receive_frame(m_dec, m_frame);
        if (r == 0) {
            Convert(m_frame);
            Ff().av_frame_unref(m_frame);
            if (m_pendingPos < m_pending.size() / m_outChannels) return true;
            m_pending.clear();
            m_pendingPos = 0;
            continue;
        }
        if (r == AVERROR_EOF) {
            if (m_swr && !m_swrDrained) {
                m_swrDrained = true;
                int outMax = Ff().swr_get_out_samples(m_swr, 0);
                if (outMax > 0) {
                    m_pending.resize(static_cast<size_t>(outMax) * m_outChannels);
                    uint8_t* outp = reinterpret_cast<uint8_t*>(m_pending.data());
                    int got = Ff().swr_convert(m_swr, &outp, outMax, nullptr, 0);
                    m_pending.resize(static_cast<size_t>(std::max(got, 0)) * m_outChannels);
                    if (got > 0) return true;
                }
            }
            m_ended = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            m_ended = true;
            return false;
        }
        if (m_flushing) {
            m_ended = true;
            return false;
        }
        r = Ff().av_read_frame(m_fmt, m_pkt);
        if (r < 0) {
            Ff().avcodec_send_packet(m_dec, nullptr);
            m_flushing = true;
            continue;
        }
        if (m_pkt->stream_index == m_stream) {
            // A damaged packet is dropped; decoding goes on with the next one.
            Ff().avcodec_send_packet(m_dec, m_pkt);
        }
        Ff().av_packet_unref(m_pkt);
    }
    return false;
}

void FfmpegAudioDecoder::Convert(const AVFrame* f) {
    const int n = f->nb_samples;
    const int channels = f->ch_layout.nb_channels;
    if (n <= 0 || channels <= 0) return;

    if (m_seekTarget >= 0) {
        int64_t pts = f->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            int64_t start = Ff().av_rescale_q(pts - m_startPts, m_fmt->streams[m_stream]->time_base,
                                         AVRational{1, m_outRate});
            m_skip = std::max<int64_t>(0, m_seekTarget - start);
        }
        m_seekTarget = -1;
    }

    const int format = f->format;
    const bool direct = f->sample_rate == m_outRate && m_outChannels == 2 && (channels == 1 || channels == 2) &&
                        DirectFormat(format) && !m_swr;
    size_t produced = 0;
    if (direct) {
        m_pending.resize(static_cast<size_t>(n) * 2);
        float* out = m_pending.data();
        bool planar = Ff().av_sample_fmt_is_planar(static_cast<AVSampleFormat>(format));
        switch (Ff().av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
            case AV_SAMPLE_FMT_FLT: ConvertToStereo<float>(f, channels, planar, out); break;
            case AV_SAMPLE_FMT_S16: ConvertToStereo<int16_t>(f, channels, planar, out); break;
            case AV_SAMPLE_FMT_S32: ConvertToStereo<int32_t>(f, channels, planar, out); break;
            case AV_SAMPLE_FMT_DBL: ConvertToStereo<double>(f, channels, planar, out); break;
            case AV_SAMPLE_FMT_U8: ConvertToStereo<uint8_t>(f, channels, planar, out); break;
            default: break;
        }
        produced = static_cast<size_t>(n);
    } else {
        if (!m_swr || m_swrInRate != f->sample_rate || m_swrInFormat != format || m_swrInChannels != channels) {
            if (m_swr) Ff().swr_free(&m_swr);
            AVChannelLayout inLayout{};
            if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                Ff().av_channel_layout_default(&inLayout, channels);
            else
                Ff().av_channel_layout_copy(&inLayout, &f->ch_layout);
            AVChannelLayout outLayout{};
            Ff().av_channel_layout_default(&outLayout, m_outChannels);
            int r = Ff().swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_FLT, m_outRate, &inLayout,
                                        static_cast<AVSampleFormat>(format), f->sample_rate, 0, nullptr);
            // A mono source plays at full level on both sides, as a mono file sounds
            // everywhere else.
            if (r >= 0 && channels == 1 && m_outChannels == 2) {
                const double matrix[2] = {1.0, 1.0};
                Ff().swr_set_matrix(m_swr, matrix, 1);
            }
            Ff().av_channel_layout_uninit(&inLayout);
            Ff().av_channel_layout_uninit(&outLayout);
            if (r < 0 || Ff().swr_init(m_swr) < 0) {
                if (m_swr) Ff().swr_free(&m_swr);
                return;
            }
            m_swrInRate = f->sample_rate;
            m_swrInFormat = format;
            m_swrInChannels = channels;
        }
        int outMax = Ff().swr_get_out_samples(m_swr, n);
        if (outMax <= 0) return;
        m_pending.resize(static_cast<size_t>(outMax) * m_outChannels);
        uint8_t* outp = reinterpret_cast<uint8_t*>(m_pending.data());
        int got = Ff().swr_convert(m_swr, &outp, outMax, const_cast<const uint8_t**>(f->extended_data), n);
        produced = got > 0 ? static_cast<size_t>(got) : 0;
        m_pending.resize(produced * m_outChannels);
    }
    m_pendingPos = 0;
    if (m_skip > 0) {
        size_t drop = static_cast<size_t>(std::min<int64_t>(m_skip, static_cast<int64_t>(produced)));
        m_pendingPos = drop;
        m_skip -= static_cast<int64_t>(drop);
    }
}
