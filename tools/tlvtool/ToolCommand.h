#pragma once

// A tlvtool command: its name, its part of the help, and how it declares its
// arguments and options on the command line. Each command lives in a file of
// its own (NewCommand.cpp, CheckCommand.cpp, ...), which holds all three and
// its body; ToolCommands.cpp lists them.

#include <functional>
#include <span>
#include <string>

namespace CLI {
class App;
}

namespace talvor {

// Runs a command once the command line has parsed; returns the exit status
// (ExitStatus in ToolSupport.h).
using CommandRun = std::function<int()>;

struct ToolCommand {
    const char* Name;
    // Its block of the help: "  tlvtool NAME ARGUMENTS...\n" and the
    // indented lines that explain it and its options.
    const char* Help;
    // Declares the command's arguments and options on its subcommand and
    // returns what runs it with the values parsed into them.
    CommandRun (*Declare)(CLI::App& command);
};

extern const ToolCommand NewCommand;
extern const ToolCommand CheckCommand;
extern const ToolCommand CopyCommand;
extern const ToolCommand RenderCommand;
extern const ToolCommand DiffCommand;
extern const ToolCommand DiffGitCommand;
extern const ToolCommand ResizeCommand;
extern const ToolCommand TextconvCommand;
extern const ToolCommand MergeCommand;
extern const ToolCommand MergeGitCommand;

// Every command, in the order the help lists them.
std::span<const ToolCommand* const> ToolCommands();
// The command of that name, or nothing.
const ToolCommand* FindCommand(const std::string& name);
// "new, check, copy, ...": the commands' names, for messages.
std::string CommandNames();

} // namespace talvor
