/*
 * Holds the name-keyed command table and the shared output and argument helpers.
 * HARMORIA_CLI_COMMAND objects add entries during static initialisation, and Find and All read
 * them. CliContext formats errors, usage, JSON and tables. CliArgs splits a command's arguments
 * into value options, flags and positionals.
 */
#include "cli/CliCommand.h"

#include "core/Utf8Text.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace {
std::map<std::string, CliCommandInfo>& Table() {
    // A function-local static is built on first use, so registrars in other files can add to it
    // during static initialisation whatever their order.
    static std::map<std::string, CliCommandInfo> table;
    return table;
}
}  // namespace

namespace CliRegistry {
// A second command of the same name replaces the first.
void Add(CliCommandInfo info) { Table()[info.name] = std::move(info); }
const CliCommandInfo* Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}
// In name order, as std::map keeps its keys sorted.
std::vector<const CliCommandInfo*> All() {
    std::vector<const CliCommandInfo*> all;
    for (auto& [name, info] : Table()) all.push_back(&info);
    return all;
}
}  // namespace CliRegistry

int CliContext::Fail(const std::string& message) const {
    *err << "harmoria-cli " << command << ": " << message << "\n";
    return 1;
}

int CliContext::Usage(const std::string& message) const {
    if (!message.empty()) *err << "harmoria-cli " << command << ": " << message << "\n";
    if (const CliCommandInfo* info = CliRegistry::Find(command))
        *err << "usage: harmoria-cli [--home DIR] [--json] " << info->usage << "\n";
    return 2;
}

// Indent -1 gives one line; invalid UTF-8 in strings is replaced rather than throwing.
void CliContext::PrintJson(const nlohmann::json& doc) const {
    *out << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void CliContext::PrintTable(const std::vector<std::string>& header,
                            const std::vector<std::vector<std::string>>& rows) const {
    std::vector<size_t> width(header.size());
    auto measure = [&](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
            // Count code points, not bytes, so UTF-8 names line up.
            width[i] = std::max(width[i], Utf8Text::Length(row[i]));
        }
    };
    measure(header);
    for (auto& r : rows) measure(r);
    auto print = [&](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
            *out << row[i];
            // The last cell is not padded; the others get their column width minus their length
            // plus two spaces, e.g. width 5 and "ab" give 5 spaces.
            if (i + 1 < row.size()) {
                *out << std::string(width[i] - Utf8Text::Length(row[i]) + 2, ' ');
            }
        }
        *out << "\n";
    };
    print(header);
    for (auto& r : rows) print(r);
}

CliArgs::CliArgs(const std::vector<std::string>& args, std::vector<std::string> valueOptions,
                 std::vector<std::string> flags) {
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only "--name" with at least one character after the dashes is an option; "--" alone and
        // single-dash words such as "-q" are positional.
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            if (has(valueOptions, a)) {
                if (i + 1 >= args.size()) {
                    // Only the first error is kept; parsing goes on so that positionals are still
                    // collected.
                    if (m_error.empty()) m_error = "option " + a + " needs a value";
                    continue;
                }
                m_values.emplace_back(a, args[++i]);
            } else if (has(flags, a)) {
                m_flags.push_back(a);
            } else if (m_error.empty()) {
                m_error = "unknown option " + a;
            }
        } else {
            m_positional.push_back(a);
        }
    }
}

// When an option is repeated the last value wins; Values returns all of them in order.
std::optional<std::string> CliArgs::Value(const std::string& name) const {
    std::optional<std::string> found;
    for (auto& [k, v] : m_values)
        if (k == name) found = v;
    return found;
}

std::vector<std::string> CliArgs::Values(const std::string& name) const {
    std::vector<std::string> found;
    for (auto& [k, v] : m_values)
        if (k == name) found.push_back(v);
    return found;
}

bool CliArgs::Flag(const std::string& name) const {
    return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
}
