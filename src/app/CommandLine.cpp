#include "app/CommandLine.h"

const char* const EditorUsage =
    "Usage: talvor-editor [MAP.tlv]\n"
    "       talvor-editor --help | --version\n"
    "\n"
    "Starts the TALVOR map editor, with MAP.tlv loaded when one is given.\n";

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            line.Action = CommandLine::TAction::Help;
            return line;
        } else if (!optionsEnded && argument == "--version") {
            line.Action = CommandLine::TAction::Version;
            return line;
        } else if (!optionsEnded && !argument.empty() && argument[0] == '-') {
            line.Action = CommandLine::TAction::UsageError;
            line.Error = "unknown option \"" + argument + "\"";
            return line;
        } else if (!line.MapFile.empty()) {
            line.Action = CommandLine::TAction::UsageError;
            line.Error = "only one map file can be opened";
            return line;
        } else if (argument.empty()) {
            line.Action = CommandLine::TAction::UsageError;
            line.Error = "the map file name is empty";
            return line;
        } else {
            line.MapFile = argument;
        }
    }
    return line;
}
