#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the editor's command line asks for: nothing (start), one map file to
// load at start, optionally with the cell to show selected, --help or
// --version. Anything else is a usage error.
struct CommandLine {
    enum class TAction { Start, Help, Version, UsageError };
    struct TCell {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        bool operator==(const TCell&) const = default;
    };
    TAction Action = TAction::Start;
    std::string MapFile;        // empty: start with the default map
    std::optional<TCell> Cell;  // the cell to select once the map is loaded
    std::string Error;          // for UsageError
};

// Whether a file of that name is there; the parser asks it so that a file
// whose own name ends in ":X,Y" is opened as it is named.
using FileExists = std::function<bool(const std::string&)>;
bool FileIsThere(const std::string& path);

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const FileExists& exists = FileIsThere);

extern const char* const EditorUsage;
