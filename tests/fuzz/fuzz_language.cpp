// Language files (".lng"): UTF-16LE, UTF-8 or 1252, information and text lines, escapes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "appearance/LanguageSerialization.h"
#include "appearance/MappedLanguage.h"
#include "support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratch::Get().Write("test.lng", data, size);
    MappedLanguage language;
    LanguageSerialization::LoadLanguageFile(path, language, true);
    LanguageSerialization::LoadLanguageFile(path, language, false);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (LanguageSerialization::Decode(bytes, text)) {
        for (const std::string& line : LanguageSerialization::SplitLines(text)) {
            // Escaping is the writer's half of the reader's unescaping.
            const std::string value = LanguageSerialization::Unescape(line);
            if (LanguageSerialization::Unescape(LanguageSerialization::Escape(value)) != value) __builtin_trap();
        }
    }
    return 0;
}
