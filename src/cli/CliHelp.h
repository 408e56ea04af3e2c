#pragma once
// The help texts of harmoria-cli: the overview (`harmoria-cli --help`) and one command's
// usage and description (`harmoria-cli COMMAND --help`).
#include <iosfwd>
#include <string>
#include <vector>

struct CliCommandInfo;

namespace CliHelp {
// What the command does, in a few lines; empty for a command without a description.
std::string Description(const std::string& command);
// True when the arguments after a command ask for its help instead of running it.
bool AsksForHelp(const std::vector<std::string>& args);
void PrintOverview(std::ostream& os);
void PrintCommand(std::ostream& os, const CliCommandInfo& command);
}  // namespace CliHelp
