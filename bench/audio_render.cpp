// Renders one file through the audio layer as fast as it decodes: decoding, the
// equalizer and the mixer, into the unpaced null sink or a WAV file. Used by
// bench/render to compare the layer's CPU time with FFmpeg's on the same work.
//
//   bench_audio_render FILE [--eq-db GAIN] [--bands 10|3] [--out OUT.wav]
//
// --eq-db sets every band to GAIN dB (0: bands present but flat). Prints the rendered
// seconds and the process CPU time.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/AudioEqualizer.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioStream.h"

namespace {
double CpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--eq-db GAIN] [--bands 10|3] [--out OUT.wav]\n", argv[0]);
        return 2;
    }
    std::string file = argv[1];
    double eqDb = 0;
    bool eq = false;
    int bands = 10;
    std::string out;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--eq-db")) {
            eq = true;
            eqDb = std::atof(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--bands")) {
            bands = std::atoi(argv[i + 1]) == 3 ? 3 : 10;
        } else if (!std::strcmp(argv[i], "--out")) {
            out = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    AudioOutputConfig config;
    if (out.empty()) {
        config.kind = AudioOutputKind::Null;
        config.nullSpeed = 0;  // as fast as the mixer produces
    } else {
        config.kind = AudioOutputKind::WavFile;
        config.wavPath = out;
    }
    AudioLibrary::SetOutputConfig(config);
    AudioLibraryRef layer;
    if (!layer.ok()) {
        std::fprintf(stderr, "cannot initialise the audio layer: %d\n", AudioLibrary::GetLastError());
        return 1;
    }
    auto stream = AudioStream::OpenFile(file);
    if (!stream) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), AudioLibrary::ErrorText(AudioLibrary::GetLastError()));
        return 1;
    }
    if (eq) {
        for (int b = 0; b < bands; ++b) {
            AudioEqBand band;
            band.centreHz = bands == 10 ? AudioEqualizer::kTenBandCentres[b] : AudioEqualizer::kThreeBandCentres[b];
            band.bandwidthOctaves = bands == 10 ? AudioEqualizer::kTenBandWidth : AudioEqualizer::kThreeBandWidth;
            band.gainDb = static_cast<float>(eqDb);
            stream->SetEqualizerBand(b, band);
        }
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
    stream->SetEndCallback([&](uint64_t) {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        cv.notify_all();
    });
    auto start = std::chrono::steady_clock::now();
    stream->Play();
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return ended; });
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double length = stream->GetLength();
    stream.reset();
    std::printf("{\"seconds\":%.3f,\"wall\":%.3f,\"cpu\":%.3f}\n", length, wall, CpuSeconds());
    return 0;
}
