// Provisional bodies; the mixer follows.
#include "platform/audio/AudioLibrary.h"

namespace {
thread_local int t_lastError = 0;
int g_refs = 0;
AudioOutputConfig g_config;
}

uint32_t AudioLibrary::GetVersion() { return 0x02040000u | 1u; }
uint32_t AudioLibrary::GetFxVersion() { return 0x02040000u | 1u; }
void AudioLibrary::SetOutputConfig(const AudioOutputConfig& config) { g_config = config; }
AudioOutputConfig AudioLibrary::GetOutputConfig() { return g_config; }
bool AudioLibrary::Init() { ++g_refs; return true; }
void AudioLibrary::Free() { if (g_refs > 0) --g_refs; }
int AudioLibrary::GetRefCount() { return g_refs; }
bool AudioLibrary::IsInitialised() { return g_refs > 0; }
bool AudioLibrary::FloatOutputWorks() { return true; }
int AudioLibrary::LoadPlugin(const std::string&) { return 0; }
bool AudioLibrary::HasDecoder(const char*) { return false; }
double AudioLibrary::Now() { return 0; }
int AudioLibrary::GetSampleRate() { return g_config.sampleRate; }
int AudioLibrary::GetChannels() { return g_config.channels; }
double AudioLibrary::Advance(double) { return 0; }
double AudioLibrary::GetRenderedSeconds() { return 0; }
int AudioLibrary::GetLastError() { return t_lastError; }
const char* AudioLibrary::ErrorText(int) { return "error"; }
void AudioLibrary::SetLastError(int code) { t_lastError = code; }
