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

namespace talvor {

struct ResizeArguments {
    std::vector<std::string> Positional; // IN OUT WIDTH HEIGHT
    std::string Anchor = "nw";
    bool Ring = false;
};
int CommandResize(const ResizeArguments& args);

} // namespace talvor

namespace talvor {

struct DiffArguments {
    std::vector<std::string> Positional; // OLD NEW
    std::string Png;                     // empty when not given
    bool PngGiven = false;
    std::string Limit;                   // empty when not given
    bool LimitGiven = false;
    // Run by git as its external diff driver: the path git names, and
    // "/dev/null" for a map added or deleted.
    std::string GitPath;
};
int CommandDiff(const DiffArguments& args);

// git's seven (or, for a rename, nine) arguments: PATH OLD-FILE OLD-HEX
// OLD-MODE NEW-FILE NEW-HEX NEW-MODE [NEW-PATH HEADER].
struct DiffGitArguments {
    std::vector<std::string> Positional;
};
int CommandDiffGit(const DiffGitArguments& args);

} // namespace talvor
