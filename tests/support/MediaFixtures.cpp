/*
 * Builds the argument list for make_media.py and maps its exit code: 0 means made, 77 means cannot
 * make, and anything else means failed.
 */
#include "support/MediaFixtures.h"

#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {

MediaResult MakeMedia(const std::string& path, double seconds, const std::string& title, const std::string& artist) {
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv = {python, std::string(HARMORIA_SOURCE_DIR) + "/tests/support/make_media.py", path,
                                     std::to_string(seconds)};
    // Title and artist are passed together, so the script gets either no extra arguments or two,
    // and an empty one is sent as "".
    if (!title.empty() || !artist.empty()) {
        argv.push_back(title);
        argv.push_back(artist);
    }
    const int rc = RunProgram(argv);
    return rc == 0 ? MediaResult::Made : rc == 77 ? MediaResult::CannotMake : MediaResult::Failed;
}

}  // namespace testsupport
