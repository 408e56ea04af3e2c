/*
 * Runs the Python helper gain_tags.py through RunProgram. For a write, it passes the path and each
 * NAME=VALUE pair as arguments; for a dump, it captures stdout and parses it as JSON.
 */
#include "support/GainTags.h"

#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {
namespace {
// Uses /usr/bin/python3 when it is executable, and otherwise lets PATH find python3.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }
std::string Script() { return std::string(HARMORIA_SOURCE_DIR) + "/tests/support/gain_tags.py"; }
}  // namespace

bool GainTagsWrite(const std::string& path, const std::vector<std::string>& pairs) {
    std::vector<std::string> argv = {Python(), Script(), "write", path};
    argv.insert(argv.end(), pairs.begin(), pairs.end());
    return RunProgram(argv) == 0;
}

nlohmann::json GainTagsDump(const std::string& path) {
    std::string out;
    if (RunProgram({Python(), Script(), "dump", path}, &out) != 0) return nullptr;
    // Parsing without exceptions: malformed output gives a discarded value, testable with
    // is_discarded(), instead of throwing.
    return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace testsupport
