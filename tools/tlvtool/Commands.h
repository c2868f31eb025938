#pragma once

// The tlvtool commands, each given its arguments as parsed from the command
// line; each returns the exit status (ToolSupport.h).

#include <string>
#include <vector>

namespace talvor {

struct NewArguments {
    std::vector<std::string> Positional; // WIDTH HEIGHT OUT
    std::string Name = "Name";
};
int CommandNew(const NewArguments& args);

struct CheckArguments {
    std::vector<std::string> Positional; // FILE
    bool Strict = false; // problems make the exit status 4
    bool Json = false;   // one JSON object instead of text
};
int CommandCheck(const CheckArguments& args);

struct CopyArguments {
    std::vector<std::string> Positional; // IN OUT
};
int CommandCopy(const CopyArguments& args);

struct RenderArguments {
    std::vector<std::string> Positional; // FILE OUT.png
    std::string Cell;   // empty when not given
    std::string Select; // empty when not given
    bool CellGiven = false;
    bool SelectGiven = false;
    bool Grid = false;
};
int CommandRender(const RenderArguments& args);

} // namespace talvor
