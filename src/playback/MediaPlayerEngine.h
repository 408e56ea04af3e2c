#pragma once
// The common interface of every playback engine. An engine plays one medium at a time.
// The virtual operations keep a fixed order that the rest of the program relies on.
#include <cstdint>
#include <string>

#include "playback/EventTarget.h"

enum MediaPlayState {
    PS_Closed = 1,   // nothing open
    PS_Playing = 2,
    PS_Stopped = 3,
    PS_Paused = 4,
    PS_Stalled = 6,  // waiting for data
};

enum MediaEngineConfigOption {
    MECO_Crossfade = 1,   // cross-fade enabled
    MECO_FadeStart = 2,   // ms
    MECO_FadeEnd = 3,     // ms
    MECO_EqualizerMode = 4,  // 0 off, 1 three bands, 2 ten bands
    MECO_EqualizerBandStart = 5,  // 5..14: band gains 0..100, 50 flat
    MECO_EqualizerBandEnd = 14,
    MECO_OutputLevel = 16,  // GetConfig only: left + right * 65536, each 0..100
    MECO_ReplayGainMode = 20,    // 0 off, 1 track gain, 2 album gain (track gain where none)
    MECO_ReplayGainPreamp = 21,  // tenths of a dB added to the file's gain, -150..150
};

enum MediaEngineInfo {
    MEI_Channels = 0,
    MEI_SampleRate = 1,
    MEI_OriginalBits = 2,
};

enum MediaEngineSoundData {
    MESD_FloatSamples = 0,  // interleaved float samples; size in bytes
    MESD_Spectrum4096 = 1,  // size must be 4096 (the FFT points): the buffer gets 2048 float bins
    MESD_Raw = 3,           // interleaved 16-bit samples; size in bytes
};

// Native window id (X11) of the area where video is embedded; 0 = none.
using VideoWindow = std::uintptr_t;

class MediaPlayerEngine {
public:
    virtual ~MediaPlayerEngine() = default;                          // 0
    virtual void SetConfig(int id, int value) = 0;                   // 1
    virtual int GetConfig(int id) = 0;                               // 2
    virtual bool IsConfigSupported(int id) = 0;                      // 3
    virtual void SetEventTarget(EventTarget* target) = 0;            // 4
    virtual EventTarget* GetEventTarget() = 0;                       // 5
    virtual int Open(const std::string& location) = 0;               // 6: 1 on success
    virtual void Close() = 0;                                        // 7
    virtual void Start() = 0;                                        // 8
    virtual void Pause() = 0;                                        // 9
    virtual void Stop() = 0;                                         // 10
    virtual MediaPlayState GetPlayState() = 0;                       // 11
    virtual int GetMediaInfo(MediaEngineInfo kind) = 0;              // 12
    virtual std::string GetLocation() = 0;                           // 13: "" when none
    virtual double GetMediaLength() = 0;                             // 14: seconds
    virtual double GetMediaPos() = 0;                                // 15: seconds
    virtual void SetMediaPos(double seconds) = 0;                    // 16
    virtual void SetVolume(int volume) = 0;                          // 17: 0..100
    virtual int GetVolume() = 0;                                     // 18
    virtual void SetMute(bool mute) = 0;                             // 19
    virtual bool GetMute() = 0;                                      // 20
    virtual bool CanPlay(const std::string& location) = 0;           // 21
    virtual bool IsEnabled() = 0;                                    // 22: true for every engine
    virtual int GetReserved() = 0;                                   // 23: every engine answers 0
    virtual bool HasVideo() = 0;                                     // 24: shows video or a page
    virtual std::string GetEngineName() = 0;                         // 25
    virtual void SetVideoWindow(VideoWindow window) = 0;             // 26
    virtual VideoWindow GetVideoWindow() = 0;                        // 27
    virtual void OnSize(int x, int y, int width, int height) = 0;    // 28
    // For visualizations: fills the buffer with data of the given kind (see
    // MediaEngineSoundData); returns the number of bytes written, 0 when there is nothing.
    virtual int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) = 0;  // 29
};

// Engines whose timers and posted notices are driven from outside (the core has no event
// loop): the UI's timer or the CLI loop calls Tick every few tens of milliseconds.
class EngineTickable {
public:
    virtual ~EngineTickable() = default;
    virtual void Tick() = 0;
};
