// harmoria-cli: the command-line front end to the library, tagging, playback and history.
#include <csignal>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliHelp.h"
#include "core/HomeFolder.h"

namespace {
int PrintUsage(std::ostream& os) {
    os << "usage: harmoria-cli [--home DIR] [--json] COMMAND [ARGS]\n\ncommands:\n";
    for (const CliCommandInfo* c : CliRegistry::All()) os << "  " << c->usage << "\n";
    return 2;
}

int Version(CliContext& ctx) {
    if (!ctx.args.empty()) return ctx.Usage("takes no arguments");
    if (ctx.json)
        ctx.PrintJson({{"name", "Harmoria"}, {"build", HARMORIA_BUILD_NUMBER}});
    else
        *ctx.out << "Harmoria build " << HARMORIA_BUILD_NUMBER << "\n";
    return 0;
}
HARMORIA_CLI_COMMAND("version", "version", Version);
}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with an error the command reports,
    // instead of the signal killing the program in the middle of a write.
    signal(SIGXFSZ, SIG_IGN);
    CliContext ctx;
    ctx.out = &std::cout;
    ctx.err = &std::cerr;
    std::string home;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--home") {
            if (i + 1 >= argc) return PrintUsage(std::cerr);
            home = argv[++i];
        } else if (a == "--json") {
            ctx.json = true;
        } else if (a == "--help" || a == "-h") {
            CliHelp::PrintOverview(std::cout);
            return 0;
        } else if (a == "--version") {
            return Version(ctx);
        } else if (a.size() > 1 && a[0] == '-') {
            std::cerr << "harmoria-cli: unknown option '" << a << "'\n";
            return PrintUsage(std::cerr);
        } else {
            break;
        }
    }
    if (i >= argc) return PrintUsage(std::cerr);
    ctx.command = argv[i++];
    for (; i < argc; ++i) ctx.args.emplace_back(argv[i]);
    const CliCommandInfo* info = CliRegistry::Find(ctx.command);
    if (!info) {
        std::cerr << "harmoria-cli: unknown command '" << ctx.command << "'\n";
        return PrintUsage(std::cerr);
    }
    // Before the home folder: asking for help changes nothing on disk.
    if (CliHelp::AsksForHelp(ctx.args)) {
        CliHelp::PrintCommand(std::cout, *info);
        return 0;
    }
    ctx.home = HomeFolder::Resolve(home);
    if (!HomeFolder::Ensure(ctx.home)) return ctx.Fail("cannot create the home folder " + ctx.home);
    try {
        return info->run(ctx);
    } catch (const std::exception& e) {
        return ctx.Fail(e.what());
    }
}
