// The list of tlvtool's commands and the part of the help they share.
#include "ToolCommand.h"
#include "ToolSupport.h"

#include <algorithm>
#include <array>

namespace talvor {

namespace {

// Usage appends this once after all the commands. The help of a single command, from CommandUsage,
// leaves it out.
const char* const CommonHelp =
    "Files are written only as regular files: an OUT that is a folder, a device,\n"
    "a FIFO or a socket, or a link into /proc, is refused. The file replaced keeps\n"
    "its owner, group, permissions and extended attributes; a file with several\n"
    "names (hard links) is replaced under the name given only, with a warning.\n"
    "A map is read from standard input for \"-\" (once a command line), and from\n"
    "a pipe given by its name (a FIFO, /dev/fd/N as <(...) gives) the same way;\n"
    "a pipe that gives nothing is refused as an empty map.\n"
    "Names are printed with control bytes escaped as \\xHH.\n"
    "\n"
    "Exit status:\n"
    "  0  success (for diff: the maps are the same)\n"
    "  1  usage error; for merge and merge-git: conflicts (the merged map is written)\n"
    "  2  a file cannot be read or written, is not a valid map file, or does not\n"
    "     fit in memory (nothing is written); or the output cannot be written\n"
    "  3  a file ended before all its cells; the cells not in the file keep their\n"
    "     reset contents (the command still does its job on the cells it has)\n"
    "  4  check --strict found a problem, or diff found a difference\n";

} // namespace

std::span<const ToolCommand* const> ToolCommands()
{
    // The array is static because the returned span points into it. Its size must match the list:
    // with too few entries the rest would be null pointers, which the loops below dereference. The
    // order here is the order of the help and of CommandNames.
    static const std::array<const ToolCommand*, 11> commands = {
        &NewCommand,    &CheckCommand,    &CopyCommand,  &RenderCommand,   &DiffCommand,
        &DiffGitCommand, &ResizeCommand, &TextconvCommand, &MergeCommand, &MergeGitCommand,
        &GitSetupCommand,
    };
    return commands;
}

// Matches the whole name exactly, case included. Callers must expect nullptr for an unknown or
// empty name.
const ToolCommand* FindCommand(const std::string& name)
{
    for (const ToolCommand* command : ToolCommands())
        if (name == command->Name)
            return command;
    return nullptr;
}

std::string CommandNames()
{
    std::string names;
    // The separator goes before each name but the first, so none is left at the end.
    for (const ToolCommand* command : ToolCommands())
        names += (names.empty() ? "" : ", ") + std::string(command->Name);
    return names;
}

std::string OptionNames(const ToolOption& option)
{
    std::string names;
    // Puts a space after each comma: "-o,--output" becomes "-o, --output", and a single name stays
    // as it is.
    for (const char* c = option.Names; *c; ++c)
        names += *c == ',' ? std::string(", ") : std::string(1, *c);
    return names;
}

namespace {

// What an option's line of the help begins with: "--cell N".
std::string OptionLabel(const ToolOption& option)
{
    // A flag has a null Value, so its label is the names alone.
    return OptionNames(option) + (option.Value ? std::string(" ") + option.Value : "");
}

// `text`'s lines, each after `indent`; the first after `first` instead.
std::string Indented(const std::string& text, const std::string& first, const std::string& indent)
{
    std::string out;
    // For "a\nb" the first pass takes "a" and moves to 2; the second finds no '\n', so min gives
    // the text's size, 3, and "b" is the last line. A '\n' at the end adds no blank line, and an
    // empty text gives nothing, not even `first`.
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        out += (from == 0 ? first : indent) + text.substr(from, end - from) + "\n";
        from = end + 1;
    }
    return out;
}

} // namespace

std::string CommandHelp(const ToolCommand& command)
{
    const std::string usage = std::string("  tlvtool ") + command.Name + " ";
    std::string text;
    // Later lines of a synopsis start under its first word: for resize the prefix "  tlvtool
    // resize " is 17 characters, so they get 17 spaces.
    for (const ToolForm& form : command.Forms)
        text += Indented(form.Synopsis, usage, std::string(usage.size(), ' '));
    const std::string indent(6, ' ');
    text += Indented(command.Summary, indent, indent);
    // The options' explanations line up two spaces after the longest name.
    std::size_t column = 0;
    // For resize the longest label is "--anchor POS" with 12 characters, so the column is 14 and
    // explanations start 20 characters in, counting the indent of 6.
    for (const ToolOption& option : command.Options)
        column = std::max(column, OptionLabel(option).size() + 2);
    for (const ToolOption& option : command.Options) {
        const std::string label = OptionLabel(option);
        // The column is at least two more than any label of this command, so the unsigned
        // subtraction cannot wrap. "--ring" gets 14 - 6 = 8 spaces.
        text += Indented(option.Help, indent + label + std::string(column - label.size(), ' '),
                         indent + std::string(column, ' '));
    }
    return text + Indented(command.Notes, indent, indent);
}

std::string Usage()
{
    std::string text = "Usage:\n";
    for (const ToolCommand* command : ToolCommands())
        text += CommandHelp(*command);
    return text
           + "  tlvtool --help\n"
             "      Print this help; 'tlvtool COMMAND --help' prints one command's.\n"
             "  tlvtool --version\n"
             "\n"
           + CommonHelp;
}

std::string CommandUsage(const std::string& name)
{
    // An empty or unknown name falls back to the help for all commands.
    const ToolCommand* command = FindCommand(name);
    return command ? "Usage:\n" + CommandHelp(*command) : Usage();
}

} // namespace talvor
