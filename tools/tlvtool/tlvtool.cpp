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
#include <memory>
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
        const int error = StandardOutputError() ? StandardOutputError() : errno;
        return Fail(FileRefused, std::string("cannot write the output: ")
                                     + (error ? std::strerror(error) : "write error"));
    }
    return status;
}

// Declares every command; `runs` learns what runs each one.
void Declare(CLI::App& app, std::map<std::string, CommandRun>& runs)
{
    app.set_help_flag("-h,--help");
    app.set_version_flag("--version", std::string("tlvtool ") + TALVOR_VERSION);
    app.require_subcommand(1, 1);
    // "help" alone prints the whole help, "help COMMAND" that command's.
    CLI::App* help = app.add_subcommand("help");
    auto topics = std::make_shared<std::vector<std::string>>();
    help->add_option("TOPICS", *topics);
    runs["help"] = [topics] {
        if (topics->size() > 1 || (topics->size() == 1 && !FindCommand(topics->front())))
            return UsageFailure("", "help takes one command's name: " + CommandNames());
        WriteText(stdout, topics->empty() ? Usage() : CommandUsage(topics->front()));
        return int{Success};
    };
    for (const ToolCommand* command : ToolCommands())
        runs[command->Name] = command->Declare(*app.add_subcommand(command->Name));
}

// A parse error's first line: a usage error stays short.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return UsageFailure("", "no command given; the commands are " + CommandNames());
    CLI::App app("tlvtool", "tlvtool");
    std::map<std::string, CommandRun> runs;
    Declare(app, runs);
    // The command the arguments name, whose help a usage error points to.
    const std::string first = argv[1];
    const std::string command = runs.count(first) && first != "help" ? first : std::string();
    if (first.empty() || (first[0] != '-' && !runs.count(first)))
        return UsageFailure("", "unknown command \"" + first + "\"; the commands are " + CommandNames());
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        WriteText(stdout, CommandUsage(command));
        return Success;
    } catch (const CLI::CallForAllHelp&) {
        WriteText(stdout, Usage());
        return Success;
    } catch (const CLI::CallForVersion& version) {
        WriteText(stdout, std::string(version.what()) + "\n");
        return Success;
    } catch (const CLI::ParseError& error) {
        return UsageFailure(command, FirstLine(error.what()));
    }
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    return chosen.empty() ? UsageFailure("", "no command given") : runs.at(chosen.front()->get_name())();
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
