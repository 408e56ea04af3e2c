// Provisional bodies; decoding follows.
#include "platform/audio/AudioStream.h"

#include "platform/audio/AudioLibrary.h"

struct AudioStream::Impl {};

std::unique_ptr<AudioStream> AudioStream::OpenFile(const std::string&, unsigned) {
    AudioLibrary::SetLastError(AE_FILEOPEN);
    return nullptr;
}
std::unique_ptr<AudioStream> AudioStream::OpenModule(const std::string& path, unsigned flags) {
    return OpenFile(path, flags | Module);
}
double AudioStream::ProbeLength(const std::string&) { return -1; }
AudioStream::AudioStream(std::shared_ptr<Impl> impl) : d(std::move(impl)) {}
AudioStream::~AudioStream() = default;
uint64_t AudioStream::Generation() const { return 0; }
void AudioStream::SetEndCallback(std::function<void(uint64_t)>) {}
bool AudioStream::Play(bool) { return false; }
bool AudioStream::Pause() { return false; }
bool AudioStream::Stop() { return false; }
AudioChannelState AudioStream::GetState() const { return AudioChannelState::Stopped; }
double AudioStream::GetLength() const { return 0; }
double AudioStream::GetPosition() const { return 0; }
bool AudioStream::SetPosition(double) { return false; }
bool AudioStream::SetVolume(float) { return false; }
float AudioStream::GetVolume() const { return 1; }
bool AudioStream::SlideVolume(float, int) { return false; }
bool AudioStream::IsSliding() const { return false; }
AudioChannelInfo AudioStream::GetInfo() const { return {}; }
uint32_t AudioStream::GetLevel() const { return 0; }
size_t AudioStream::GetSamples(float*, size_t) const { return 0; }
bool AudioStream::GetFft(float*) const { return false; }
bool AudioStream::SetEqualizerBand(int, const AudioEqBand&) { return false; }
bool AudioStream::GetEqualizerBand(int, AudioEqBand*) const { return false; }
void AudioStream::RemoveEqualizer() {}
bool AudioStream::HasEqualizer() const { return false; }
size_t AudioStream::Decode(float*, size_t) { return 0; }
