// copy: a map rewritten exactly as the editor saves it.
#include "ToolCommand.h"

#include "mapfile/MapFileIO.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace talvor {

namespace {

const char* const Name = "copy";

struct CopyArguments {
    std::vector<std::string> Positional; // IN OUT
};

int RunCopy(const CopyArguments& args)
{
    if (args.Positional.size() != 2)
        return UsageFailure(Name, "copy takes IN and OUT");
    MapInput input(args.Positional[0]);
    MapReadResult result;
    if (!Load(input, result))
        return FileRefused;
    WarnCellsOffTheirLines(input.Name(), result);
    const int status = RefuseOnFailure({"copy", input.Name()}, [&] {
        const MapFileContents& map = result.Map;
        Warn(SaveMapToPath(args.Positional[1], MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles}).Notes);
        return int{Success};
    });
    return status == Success ? EndStatus(input.Name(), EndOf(result)) : status;
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<CopyArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    return [args] { return RunCopy(*args); };
}

const ToolForm Forms[] = {
    {"IN OUT", "map map"},
};

const char* const Summary =
    "Read IN (\"-\": standard input) and write it to OUT exactly as the editor\n"
    "saves it. OUT is replaced only once the new file is complete.";

} // namespace

const ToolCommand CopyCommand = {Name, Forms, Summary, {}, "", Declare};

} // namespace talvor
