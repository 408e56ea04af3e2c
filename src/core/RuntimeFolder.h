#pragma once
// The per-user folder for sockets: $XDG_RUNTIME_DIR when it is ours, else /tmp/harmoria-<uid>
// made private (0700). Empty when neither can be had (the folder is somebody else's).
#include <string>

namespace RuntimeFolder {
std::string Path();
}
