// new: a map of a given size, floor ringed by indestructible walls.
#include "ToolCommand.h"

#include "MapFileIO.h"
#include "MapNames.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace talvor {

namespace {

struct NewArguments {
    std::vector<std::string> Positional; // WIDTH HEIGHT OUT
    std::string Name = "Name";
};

int RunNew(const NewArguments& args)
{
    const std::string why = WhyNameWillNotReadBack(args.Name);
    if (!why.empty())
        return UsageFailure("the map name must be one word of 1 to 255 bytes without white space (" + why + ")");
    const std::vector<std::string>& positional = args.Positional;
    if (positional.size() != 3)
        return UsageFailure("new takes WIDTH HEIGHT OUT");
    std::int32_t width = 0, height = 0;
    if (!ParseExtent(positional[0], width) || !ParseExtent(positional[1], height))
        return UsageFailure("WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    return RefuseOnFailure({"make", positional[2], TileGrid::BytesFor(width, height)}, [&] {
        const TileGrid grid = TileGrid::CreateReset(width, height);
        const TextureList textures;
        Warn(SaveMapToPath(positional[2], MapFileView{args.Name, textures, false, grid}).Notes);
        return int{Success};
    });
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<NewArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option("--name", args->Name);
    return [args] { return RunNew(*args); };
}

} // namespace

const ToolCommand NewCommand = {
    "new",
    "  tlvtool new WIDTH HEIGHT OUT [--name NAME]\n"
    "      Write a new map of WIDTH x HEIGHT cells (1 to 9999 each): floor ringed by\n"
    "      indestructible walls, no textures, named NAME (default \"Name\"; one word\n"
    "      of 1 to 255 bytes).\n",
    Declare,
};

} // namespace talvor
