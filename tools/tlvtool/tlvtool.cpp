// tlvtool: checks, creates and rewrites TALVOR map files without the window.
// The command line is parsed by CLI11; the help text is our own, so that it
// reads as the manual page does.
#include "ToolCommand.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

using namespace talvor;

namespace {

// Output that could not be written (a full disk, a closed pipe's reader
// gone, /dev/full) is a failure, not a success.
int FinishOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        return Fail(FileRefused, std::string("cannot write the output: ")
                                     + (error ? std::strerror(error) : "write error"));
    }
    return status;
}

// Declares every command; `runs` learns what runs each one.
void Declare(CLI::App& app, std::map<std::string, CommandRun>& runs)
{
    app.set_help_flag("-h,--help");
    app.require_subcommand(1, 1);
    // "help" takes no topics, but says no more than --help.
    CLI::App* help = app.add_subcommand("help");
    help->add_option("TOPICS");
    runs["help"] = [] {
        std::fputs(Usage().c_str(), stdout);
        return int{Success};
    };
    for (const ToolCommand* command : ToolCommands())
        runs[command->Name] = command->Declare(*app.add_subcommand(command->Name));
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return UsageFailure("no command given");
    CLI::App app("tlvtool", "tlvtool");
    std::map<std::string, CommandRun> runs;
    Declare(app, runs);
    const std::string first = argv[1];
    const auto commands = app.get_subcommands([&first](const CLI::App* sub) { return sub->get_name() == first; });
    if (first.empty() || (first[0] != '-' && commands.empty()))
        return UsageFailure("unknown command \"" + first + "\"");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(Usage().c_str(), stdout);
        return Success;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(Usage().c_str(), stdout);
        return Success;
    } catch (const CLI::ParseError& error) {
        return UsageFailure(error.what());
    }
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    return chosen.empty() ? UsageFailure("no command given") : runs.at(chosen.front()->get_name())();
}

} // namespace

int main(int argc, char** argv)
{
    int status;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Each step reports its own shortage; this is the last resort.
        status = Fail(FileRefused, OutOfMemory(argc > 1 ? argv[1] : "run", argc > 2 ? argv[2] : ""));
    }
    return FinishOutput(status);
}
