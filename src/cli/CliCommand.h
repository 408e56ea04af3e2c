#pragma once
// The command table of harmoria-cli. Each command file registers its commands with
// HARMORIA_CLI_COMMAND; CliMain parses the global options and dispatches.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct CliContext {
    std::string home;               // resolved and created
    bool json = false;
    std::string command;
    std::vector<std::string> args;  // arguments after the command name
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;

    // Prints one clear line on stderr and returns exit status 1.
    int Fail(const std::string& message) const;
    // Prints the command's usage on stderr and returns exit status 2.
    int Usage(const std::string& message = {}) const;
    // Writes a JSON document on stdout (one line).
    void PrintJson(const nlohmann::json& doc) const;
    // Writes rows as aligned text columns, with a header line.
    void PrintTable(const std::vector<std::string>& header,
                    const std::vector<std::vector<std::string>>& rows) const;
};

using CliHandler = std::function<int(CliContext&)>;

struct CliCommandInfo {
    std::string name;
    std::string usage;  // e.g. "tags FILE [--depth N]"
    CliHandler run;
};

namespace CliRegistry {
void Add(CliCommandInfo info);
const CliCommandInfo* Find(const std::string& name);
std::vector<const CliCommandInfo*> All();
}

struct CliRegistrar {
    CliRegistrar(const char* name, const char* usage, CliHandler run) {
        CliRegistry::Add({name, usage, std::move(run)});
    }
};

#define HARMORIA_CLI_CAT2(a, b) a##b
#define HARMORIA_CLI_CAT(a, b) HARMORIA_CLI_CAT2(a, b)
#define HARMORIA_CLI_COMMAND(name, usage, fn) \
    static CliRegistrar HARMORIA_CLI_CAT(cliRegistrar_, __LINE__)(name, usage, fn)

// Simple option reader over a command's arguments: "--name value" options, "--flag"
// switches, the rest positional. Unknown options are reported by Check().
class CliArgs {
public:
    CliArgs(const std::vector<std::string>& args, std::vector<std::string> valueOptions,
            std::vector<std::string> flags = {});
    std::optional<std::string> Value(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;  // repeated option
    bool Flag(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return m_positional; }
    // Empty when every argument was understood, else a message naming the bad one.
    const std::string& Error() const { return m_error; }

private:
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_flags;
    std::vector<std::string> m_positional;
    std::string m_error;
};
