#include "platform/ffmpeg/FfmpegApi.h"

#include <libavutil/macros.h>

#include "platform/log/PlatformLog.h"
#include "platform/dl/SharedLibrary.h"

namespace {
// The sonames of the versions we were compiled against: another major version has
// another ABI.
#define HARMORIA_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)

constexpr size_t kMaxSingleAllocation = size_t{256} << 20;

FfmpegApi Load() {
    FfmpegApi api;
    // Each library stays loaded for the life of the process (FFmpeg keeps global state).
    static SharedLibrary avutil({HARMORIA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR)});
    static SharedLibrary avcodec({HARMORIA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)});
    static SharedLibrary avformat({HARMORIA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)});
    static SharedLibrary swresample({HARMORIA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)});
#define HARMORIA_BIND_AVUTIL(name) avutil.Bind(#name, &api.name);
#define HARMORIA_BIND_AVCODEC(name) avcodec.Bind(#name, &api.name);
#define HARMORIA_BIND_AVFORMAT(name) avformat.Bind(#name, &api.name);
#define HARMORIA_BIND_SWRESAMPLE(name) swresample.Bind(#name, &api.name);
    HARMORIA_FFMPEG_AVUTIL(HARMORIA_BIND_AVUTIL)
    HARMORIA_FFMPEG_AVCODEC(HARMORIA_BIND_AVCODEC)
    HARMORIA_FFMPEG_AVFORMAT(HARMORIA_BIND_AVFORMAT)
    HARMORIA_FFMPEG_SWRESAMPLE(HARMORIA_BIND_SWRESAMPLE)
    for (const SharedLibrary* lib : {&avutil, &avcodec, &avformat, &swresample}) {
        if (!lib->Ok()) {
            api.error = lib->Error();
            return api;
        }
    }
    // A damaged header can claim gigabytes (a WAV INFO chunk of 3 GB in a 1 KiB file makes
    // FFmpeg zero 1.9 GB before it looks further). No single buffer of a sound file, a cover
    // picture or a video frame comes near this cap; past it FFmpeg fails the open instead.
    api.av_max_alloc(kMaxSingleAllocation);
    api.loaded = true;
    return api;
}
}  // namespace

const FfmpegApi& FfmpegApi::Get() {
    static const FfmpegApi api = [] {
        FfmpegApi a = Load();
        if (!a.loaded) PlatformLog::Write("@0 FfmpegApi::Load. %s; no file can be decoded\r\n", a.error.c_str());
        return a;
    }();
    return api;
}

bool FfmpegApi::Available(std::string* error) {
    const FfmpegApi& api = Get();
    if (!api.loaded && error) *error = api.error;
    return api.loaded;
}
