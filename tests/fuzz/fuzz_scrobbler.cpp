// The scrobbler's handshake and submission replies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tracking/LastFMServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    std::string status, session, nowPlaying, submission;
    const int error = LastFMServices::ParseHandshakeReply(reply, status, session, nowPlaying, submission);
    // The returned code and the status must agree: ERR_None exactly when the status is "OK", and
    // either mismatch traps.
    if ((error == LastFMServices::ERR_None) != (status == "OK")) __builtin_trap();
    // The same bytes go through the submission parser, and its result is not checked.
    LastFMServices::ParseSubmissionReply(reply);
    return 0;
}
