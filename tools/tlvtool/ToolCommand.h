#pragma once

// A tlvtool command: its name, how it is called, its options, its part of
// the help, and how it declares its arguments and options on the command
// line. Each command lives in a file of its own (NewCommand.cpp,
// CheckCommand.cpp, ...), which holds all of these and its body;
// ToolCommands.cpp lists them. The help, the manual page's synopses and
// option lists, and the bash completion's tables are all made from this
// one description (tlvtool_docs makes the last two when tlvtool is built).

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

// One way to call a command.
struct ToolForm {
    // What follows "tlvtool NAME ": "FILE OUT.png [--cell N] [--grid]". A
    // '\n' breaks the help's line there; the manual joins it with a space.
    const char* Synopsis;
    // What its arguments are, in order, as the completion offers them:
    // "map" a .tlv file, "png" a .png file, "-" anything else; a last kind
    // ending in "..." repeats.
    const char* Arguments;
    // The option that calls the command this way (render's --out-dir), or
    // nullptr for the plain form.
    const char* Option = nullptr;
};

struct ToolOption {
    // As CLI11 declares it: "--cell", or "-o,--output" with a short name.
    const char* Names;
    // What its value is called, "N" or "DX,DY"; nullptr for a flag.
    const char* Value;
    // The kind of file its value is, for the completion: "png" a .png file,
    // "dir" a folder; nullptr when the value is not a file.
    const char* File;
    // Its lines in the help, after its name; '\n' between them.
    const char* Help;
    // Its paragraph in the manual page (Markdown); '\n' between its lines.
    const char* Manual;
};

struct ToolCommand {
    const char* Name;
    // The forms, first the plain one; their synopses begin its help block.
    std::span<const ToolForm> Forms;
    // The help's lines that explain the command, before its options.
    const char* Summary;
    std::span<const ToolOption> Options;
    // The help's lines after the options; "" for none.
    const char* Notes;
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
extern const ToolCommand GitSetupCommand;

// Every command, in the order the help lists them.
std::span<const ToolCommand* const> ToolCommands();
// The command of that name, or nothing.
const ToolCommand* FindCommand(const std::string& name);
// "new, check, copy, ...": the commands' names, for messages.
std::string CommandNames();
// The command's block of the help: "  tlvtool NAME SYNOPSIS\n" for each
// form, then the indented lines that explain it and its options.
std::string CommandHelp(const ToolCommand& command);
// "-o, --output": an option's names as the help and the manual show them.
std::string OptionNames(const ToolOption& option);

} // namespace talvor
