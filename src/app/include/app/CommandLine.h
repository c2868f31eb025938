#pragma once

#include <string>
#include <vector>

// What the editor's command line asks for: nothing (start), one map file to
// load at start, --help or --version. Anything else is a usage error.
struct CommandLine {
    enum class TAction { Start, Help, Version, UsageError };
    TAction Action = TAction::Start;
    std::string MapFile; // empty: start with the default map
    std::string Error;   // for UsageError
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const EditorUsage;
