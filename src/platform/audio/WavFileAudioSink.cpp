/*
 * Renders the mix into a WAV file through a temporary file created beside the target path. Open
 * writes a header with a zero data size. Write appends samples as raw floats or as 16-bit PCM.
 * Close rewrites the header with the real sizes and renames the temporary over the target, or
 * deletes it on any failure. A failed write sets m_failed, which ends later writes and makes Close
 * discard the file.
 */
#include "platform/audio/WavFileAudioSink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log/PlatformLog.h"

namespace {
// Put16 and Put32 store little-endian, as RIFF requires, and advance the cursor past what they
// wrote.
void Put16(unsigned char*& p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p += 2;
}
void Put32(unsigned char*& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
    p += 4;
}
void PutTag(unsigned char*& p, const char* tag) {
    std::memcpy(p, tag, 4);
    p += 4;
}
}  // namespace

WavFileAudioSink::~WavFileAudioSink() { Close(); }

bool WavFileAudioSink::Open(const AudioOutputConfig& config, std::function<void()>) {
    // Finishes any file still open from an earlier Open before its fields are overwritten.
    Close();
    m_path = config.wavPath;
    m_float = config.wavFloat;
    m_stepped = config.stepped;
    m_rate = config.sampleRate;
    m_channels = config.channels;
    m_written = 0;
    m_failed = false;
    if (m_path.empty()) return false;
    std::string tmpl = m_path + ".XXXXXX";
    // mkstemp replaces the six X's in place, which is why tmpl is passed as writable data and then
    // kept as m_tempPath.
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        PlatformLog::Write("@0 WavFileAudioSink::Open. Cannot create a file beside %s\r\n", m_path.c_str());
        return false;
    }
    m_tempPath = tmpl;
    // mkstemp makes the file private; the render is an ordinary file of the user's.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        close(fd);
        unlink(m_tempPath.c_str());
        return false;
    }
    // Large writes: a render is written as fast as it decodes, and small ones cost more
    // in system calls than the decoding.
    // (glibc ignores the size unless it is given the buffer.)
    m_ioBuffer.resize(1 << 20);
    std::setvbuf(m_file, m_ioBuffer.data(), _IOFBF, m_ioBuffer.size());
    return WriteHeader(0);
}

// Float data gets the extended fmt chunk and a fact chunk, as readers expect.
bool WavFileAudioSink::WriteHeader(uint32_t dataBytes) {
    // 58 bytes fits the float layout: 12 RIFF + 8 fmt header + 18 fmt + 12 fact + 8 data header.
    // PCM needs 44.
    unsigned char h[58];
    unsigned char* p = h;
    const uint16_t bytesPerSample = m_float ? 4 : 2;
    const uint16_t blockAlign = static_cast<uint16_t>(bytesPerSample * m_channels);
    const uint32_t fmtSize = m_float ? 18 : 16;
    const uint32_t headerSize = 12 + 8 + fmtSize + (m_float ? 12 : 0) + 8;
    PutTag(p, "RIFF");
    // The RIFF size leaves out its own tag and size field. Example: PCM with 1000 data bytes gives
    // 44 - 8 + 1000 = 1036.
    Put32(p, headerSize - 8 + dataBytes);
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    Put32(p, fmtSize);
    Put16(p, m_float ? 3 : 1);
    Put16(p, static_cast<uint16_t>(m_channels));
    Put32(p, static_cast<uint32_t>(m_rate));
    Put32(p, static_cast<uint32_t>(m_rate) * blockAlign);
    Put16(p, blockAlign);
    Put16(p, static_cast<uint16_t>(bytesPerSample * 8));
    if (m_float) {
        // The extension size of the 18-byte fmt chunk: no extra bytes follow.
        Put16(p, 0);
        PutTag(p, "fact");
        Put32(p, 4);
        Put32(p, dataBytes / blockAlign);
    }
    PutTag(p, "data");
    Put32(p, dataBytes);
    return std::fwrite(h, 1, headerSize, m_file) == headerSize;
}

void WavFileAudioSink::Write(const float* frames, size_t count) {
    if (!m_file || m_failed) return;
    const size_t samples = count * static_cast<size_t>(m_channels);
    size_t ok;
    if (m_float) {
        ok = std::fwrite(frames, sizeof(float), samples, m_file);
    } else {
        m_pcm.resize(samples);
        for (size_t i = 0; i < samples; ++i) {
            // Clamping first keeps the product inside int16. Example: 0.5 gives 16383.5, which
            // lrint rounds under the default mode to 16384.
            float v = std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f;
            m_pcm[i] = static_cast<int16_t>(std::lrint(v));
        }
        ok = std::fwrite(m_pcm.data(), sizeof(int16_t), samples, m_file);
    }
    if (ok != samples) {
        m_failed = true;
        PlatformLog::Write("@0 WavFileAudioSink::Write. Writing %s failed\r\n", m_tempPath.c_str());
    }
    // Counted even on the call that failed, since Close discards the file whenever m_failed is
    // set.
    m_written += static_cast<int64_t>(count);
}

void WavFileAudioSink::Close() {
    if (!m_file) return;
    // Data chunk size in bytes. Sizes that would not fit the 32-bit RIFF fields with the header
    // added are refused below, and the file is discarded.
    uint64_t bytes = static_cast<uint64_t>(m_written) * m_channels * (m_float ? 4 : 2);
    bool ok = !m_failed && bytes < 0xFFFFFF00u && std::fseek(m_file, 0, SEEK_SET) == 0 &&
              WriteHeader(static_cast<uint32_t>(bytes));
    // fclose flushes the large buffer, so its result decides success too. It runs before the
    // rename, so the target name only ever holds complete data.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    // rename replaces any file already at m_path.
    if (ok && std::rename(m_tempPath.c_str(), m_path.c_str()) == 0) {
        PlatformLog::Write("@3 WavFileAudioSink::Close. %s: %.3f s\r\n", m_path.c_str(),
              static_cast<double>(m_written) / m_rate);
    } else {
        PlatformLog::Write("@0 WavFileAudioSink::Close. Could not finish %s\r\n", m_path.c_str());
        unlink(m_tempPath.c_str());
    }
}
