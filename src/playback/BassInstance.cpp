#include "playback/BassInstance.h"

#include <cctype>
#include <mutex>

#include "core/FileSystem.h"
#include "core/Qlog.h"
#include "platform/audio/AudioLibrary.h"

const char* const BassInstance::kBaseExtensions = ".mp3.mp2.mp1.oggaiff.xm .it .s3m.mod.mtm.umx.mo3.wav";

namespace {
// The engines use this from the user-interface thread; tag readers may ask for the
// playable check from a job thread, so the state is guarded all the same.
std::recursive_mutex g_lock;
int g_count = 0;
bool g_initialised = false;
std::string g_extensions = BassInstance::kBaseExtensions;

struct Plugin {
    const char* file;
    const char* extensions;
};
// Loaded in this order; each adds its extensions to the playable list.
constexpr Plugin kPlugins[] = {
    {"basswma.dll", ".wma"},         {"bass_mpc.dll", ".mpc"},  {"basscd.dll", ".cda"},
    {"bassflac.dll", "flac"},        {"bassmidi.dll", ".midmidi"}, {"bass_ac3.dll", ".ac3"},
    {"bass_aac.dll", ".mp4.aac.m4a"}, {"bass_ape.dll", ".ape"},
};

// Formats the decoding layer reads beyond those plug-ins: each adds its extensions (four-
// character slots, two-letter names padded with a blank) when one of its decoders is present.
struct DecodedFormat {
    const char* extensions;
    const char* decoders[4];
};
constexpr DecodedFormat kDecodedFormats[] = {
    {".m4b.m4p.m4r.3g2", {"aac", "alac", nullptr, nullptr}},
    {"opus", {"opus", "libopus", nullptr, nullptr}},
    {".spx", {"speex", "libspeex", nullptr, nullptr}},
    {".oga", {"flac", "vorbis", "libvorbis", nullptr}},
    {".wv ", {"wavpack", nullptr, nullptr, nullptr}},
    {".tta", {"tta", nullptr, nullptr, nullptr}},
    {".aifaifc", {"pcm_s16be", nullptr, nullptr, nullptr}},
    {"eac3", {"eac3", nullptr, nullptr, nullptr}},
    {".dsf.dff", {"dsd_lsbf", "dsd_msbf", "dsd_lsbf_planar", "dsd_msbf_planar"}},
    {".tak", {"tak", nullptr, nullptr, nullptr}},
    {".shn", {"shorten", nullptr, nullptr, nullptr}},
};

}  // namespace

bool BassInstance::Acquire() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_count > 0 || InitBass()) ++g_count;
    TRACE("@3 BassInstance(s): %d\r\n", g_count);
    return g_count > 0;
}

void BassInstance::Release() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_count > 0) {
        --g_count;
        if (g_count == 0) {
            TRACE("@2 BassInstance Freeing Bass\r\n");
            if (g_initialised) AudioLibrary::Free();
            g_initialised = false;
            // A later initialisation loads the plug-ins again.
            g_extensions = kBaseExtensions;
        }
    }
    TRACE("@3 BassInstance(s) (DESTR): %d\r\n", g_count);
}

int BassInstance::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_count;
}

bool BassInstance::IsSupportedVersion(uint32_t version) { return (version >> 16) == AudioLibrary::kInterfaceLevel; }

bool BassInstance::InitBass() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    TRACE("@2 BassInstance::InitBass.\r\n");
    if (g_initialised) return true;
    if (!IsSupportedVersion(AudioLibrary::GetVersion())) {
        TRACE("@0BassInstance::InitBass. An incorrect version of BASS.DLL was loaded\r\n");
        return false;
    }
    if (!IsSupportedVersion(AudioLibrary::GetFxVersion())) {
        TRACE("An incorrect version of BASS_FX.DLL was loaded (2.4 is required)\r\n");
        return false;
    }
    // The layer always mixes in floating point: nothing to switch on.
    if (!AudioLibrary::Init()) {
        TRACE("@0BassInstance::InitBass. Can't initialize device: %d\r\n", AudioLibrary::GetLastError());
        return false;
    }
    if (!AudioLibrary::FloatOutputWorks()) {
        AudioLibrary::Free();
        return false;
    }
    g_initialised = true;
    g_extensions = kBaseExtensions;
    for (const Plugin& p : kPlugins) AddPlugin(p.file, p.extensions);
    for (const DecodedFormat& f : kDecodedFormats)
        for (const char* decoder : f.decoders)
            if (decoder && AudioLibrary::HasDecoder(decoder)) {
                g_extensions += f.extensions;
                break;
            }
    return true;
}

bool BassInstance::AddPlugin(const std::string& fileName, const std::string& extensions) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (AudioLibrary::LoadPlugin(fileName) == 0) {
        TRACE("BassInstance::AddPlugin: %s plugin not found.\r\n", fileName.c_str());
        return false;
    }
    g_extensions += extensions;
    return true;
}

bool BassInstance::IsPlayable(const std::string& path) {
    if (path.size() < 4) return false;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_extensions.find(FileSystem::LowerTail(path, 4)) != std::string::npos) return true;
    // ".xm", ".it", ".wv": two-letter extensions match their padded entries.
    std::string tail3 = FileSystem::LowerTail(path, 3);
    if (tail3.size() == 3 && tail3[0] == '.') return g_extensions.find(tail3 + " ") != std::string::npos;
    return false;
}

std::string BassInstance::GetExtensions() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_extensions;
}
