#pragma once
// FFmpeg's functions, looked up at run time. FFmpeg drags well over a hundred shared
// libraries along (codecs, hardware video, network protocols); linked, they made every
// start of harmoria-cli, and so every quick library update, several times slower. Only
// this folder includes FFmpeg's headers or calls through this table.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#define HARMORIA_FFMPEG_AVUTIL(X)                                                                        \
    X(av_dict_set) X(av_dict_get) X(av_dict_free) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_rescale_q) \
    X(av_sample_fmt_is_planar) X(av_get_packed_sample_fmt) X(av_channel_layout_default)                  \
    X(av_channel_layout_copy) X(av_channel_layout_uninit) X(av_log_set_callback) X(av_log_format_line2) X(av_max_alloc)
#define HARMORIA_FFMPEG_AVCODEC(X)                                                                      \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_packet_get_side_data)                  \
    X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_flush_buffers)                            \
    X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_free_context)                           \
    X(avcodec_find_decoder_by_name) X(avcodec_descriptor_get) X(avcodec_alloc_context3)
#define HARMORIA_FFMPEG_AVFORMAT(X)                                                                      \
    X(av_read_frame) X(avformat_seek_file) X(avformat_close_input) X(av_seek_frame) X(av_find_best_stream) \
    X(avformat_open_input) X(avformat_find_stream_info) X(av_find_input_format)
#define HARMORIA_FFMPEG_SWRESAMPLE(X) \
    X(swr_free) X(swr_get_out_samples) X(swr_convert) X(swr_set_matrix) X(swr_init) X(swr_alloc_set_opts2)

struct FfmpegApi {
#define HARMORIA_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    HARMORIA_FFMPEG_AVUTIL(HARMORIA_FFMPEG_MEMBER)
    HARMORIA_FFMPEG_AVCODEC(HARMORIA_FFMPEG_MEMBER)
    HARMORIA_FFMPEG_AVFORMAT(HARMORIA_FFMPEG_MEMBER)
    HARMORIA_FFMPEG_SWRESAMPLE(HARMORIA_FFMPEG_MEMBER)
#undef HARMORIA_FFMPEG_MEMBER

    // Loads the libraries once (thread-safe, logged once on failure). Every pointer is
    // set when Available() is true; callers check it before the first call.
    static const FfmpegApi& Get();
    static bool Available(std::string* error = nullptr);

    bool loaded = false;
    std::string error;
};

inline const FfmpegApi& Ff() { return FfmpegApi::Get(); }
