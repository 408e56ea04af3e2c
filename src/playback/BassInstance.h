#pragma once
// Counts the users of the audio layer: the first reference initialises it (and loads
// the decoder "plug-ins"), the last one frees it. Also keeps the list of playable
// extensions, which grows with every plug-in whose decoders are present.
#include <cstdint>
#include <string>

class BassInstance {
public:
    // Takes a reference, initialising the audio layer on the first one. False when the
    // layer could not be initialised; no reference is taken then.
    static bool Acquire();
    // Drops a reference; the last one frees the audio layer.
    static void Release();
    static int GetCount();

    // Whether a version word of the audio layer (or its effects part) has the interface
    // level the engines are written for; the build in the low word does not matter.
    static bool IsSupportedVersion(uint32_t version);
    // Initialises the audio layer once (true at once when it already is).
    static bool InitBass();
    // Appends the plug-in's extensions to the playable list when the decoders behind it
    // are present; logs and skips it otherwise.
    static bool AddPlugin(const std::string& fileName, const std::string& extensions);

    // The path's last four characters (lower-cased) occur in the extension list; two-letter
    // extensions (".xm", ".it", ".wv") match their padded entries (".xm ", ".it ", ".wv ").
    static bool IsPlayable(const std::string& path);
    static std::string GetExtensions();

    // The list before any plug-in is added.
    static const char* const kBaseExtensions;
};
