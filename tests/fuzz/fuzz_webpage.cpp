// Helpers over fetched pages: references, tags, charset detection and decoding, lyrics,
// review, biography and picture-link extraction.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TextEncoding.h"
#include "info/AmazonProvider.h"
#include "info/GoogleLyricsProvider.h"
#include "info/LastFMProvider.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"
#include "platform/iconv/CodePageText.h"

// Treats each input as one fetched page and sends it through every helper; only the UTF-8 check
// below traps, and the function always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);

    const int headerCodePage = GetWindowsCodePageW(page);
    const int pageCodePage = GetWindowsCodePageA(page);
    std::string utf8;
    // The value from GetWindowsCodePageA wins when positive, then the one from
    // GetWindowsCodePageW, else 1252; for example results 0 and 65001 decode with 65001.
    CodePageText::Decode(page, pageCodePage > 0 ? pageCodePage : headerCodePage > 0 ? headerCodePage : 1252, utf8);
    // Decoding must give valid UTF-8 whatever the input bytes are, so an invalid result aborts the
    // run and the fuzzer records it as a crash.
    if (!TextEncoding::IsValidUtf8(utf8)) __builtin_trap();

    std::string decoded = utf8;
    DecodeHtmlEntities(decoded);
    std::string text;
    HtmlToText(text, utf8);
    std::string stripped = utf8;
    RemoveBetween(stripped, "<!--", "-->");
    ReplaceAll(stripped, "<br>", "\n", 100);

    // A lyrics page is cleaned the way the provider cleans it before the extraction.
    std::string cleaned = stripped;
    RemoveBetween(cleaned, "<head", "/head>");
    RemoveBetween(cleaned, "<script", "/script>");
    RemoveBetween(cleaned, "<a href=", "/a>");
    DecodeHtmlEntities(cleaned);
    std::string lyrics;
    GoogleLyricsProvider::ExtractLyrics(cleaned, lyrics);
    // The raw decoded text goes through a second time with the extra argument 1; the same output
    // string is reused.
    GoogleLyricsProvider::ExtractLyrics(utf8, lyrics, 1);
    for (const bool forLyrics : {true, false})
        for (const std::string& link : GoogleLyricsProvider::CollectLinks(utf8, forLyrics))
            GoogleLyricsProvider::HostOf(link);

    std::string review;
    AmazonProvider::ParseReview(utf8, review);
    std::vector<std::string> urls;
    AmazonProvider::ParsePictureUrls(utf8, urls);

    // The return values are ignored: these calls are made only so that a crash or sanitizer report
    // inside them shows up.
    LastFMProvider::IsWikiPageValid(utf8);
    LastFMProvider::ExtractBiography(utf8);
    LastFMProvider::ParseImageLinks(utf8);
    LastFMProvider::HostOf(utf8);
    return 0;
}
