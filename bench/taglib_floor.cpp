// The floor of a library scan: a bare loop that reads each file's tags and audio
// properties with TagLib, one file after another, and nothing else.
// Usage: bench_taglib_floor FOLDER   (prints files read and seconds)
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1]))
        if (e.is_regular_file()) files.push_back(e.path().string());
    auto start = std::chrono::steady_clock::now();
    long withTags = 0, seconds = 0, kbps = 0;
    size_t chars = 0;
    for (const std::string& f : files) {
        TagLib::FileRef ref(f.c_str(), true, TagLib::AudioProperties::Average);
        if (ref.isNull()) continue;
        if (TagLib::Tag* tag = ref.tag()) {
            ++withTags;
            chars += tag->title().to8Bit(true).size() + tag->artist().to8Bit(true).size() +
                     tag->album().to8Bit(true).size() + tag->genre().to8Bit(true).size() +
                     tag->comment().to8Bit(true).size() + tag->year() + tag->track();
        }
        if (TagLib::AudioProperties* p = ref.audioProperties()) {
            seconds += p->length();
            kbps += p->bitrate();
        }
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("{\"files\":%zu,\"tagged\":%ld,\"seconds\":%.6f,\"audioSeconds\":%ld,\"kbps\":%ld,\"chars\":%zu}\n",
           files.size(), withTags, elapsed, seconds, kbps, chars);
    return 0;
}
