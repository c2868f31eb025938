// resize: a new size that keeps the cells.
#include "ToolCommand.h"

#include "MapFileIO.h"
#include "MapResize.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace talvor {

namespace {

struct ResizeArguments {
    std::vector<std::string> Positional; // IN OUT WIDTH HEIGHT
    std::string Anchor = "nw";
    bool Ring = false;
};

int RunResize(const ResizeArguments& args)
{
    const std::optional<ResizeAnchor> anchor = ParseAnchor(args.Anchor);
    if (!anchor)
        return UsageFailure("--anchor must be one of nw, n, ne, w, center, e, sw, s, se");
    if (args.Positional.size() != 4)
        return UsageFailure("resize takes IN OUT WIDTH HEIGHT");
    const std::string& input = args.Positional[0];
    const std::string& output = args.Positional[1];
    std::int32_t width = 0, height = 0;
    if (!ParseExtent(args.Positional[2], width) || !ParseExtent(args.Positional[3], height))
        return UsageFailure("WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    // The old map is read cell by cell into the new grid, so the only large
    // block is the new grid, checked against free memory as copy's is.
    return RefuseOnFailure({"resize", input, TileGrid::BytesFor(width, height)}, [&] {
        MapCellStream old(input);
        const TileGrid grid = ResizeCells(old, width, height, *anchor, args.Ring);
        const MapHeader& header = old.Header();
        Warn(SaveMapToPath(output, MapFileView{header.Name, header.Textures, header.CaptureTheFlag, grid}).Notes);
        return EndStatus(input, EndOf(old));
    });
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<ResizeArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option("--anchor", args->Anchor);
    command.add_flag("--ring", args->Ring);
    return [args] { return RunResize(*args); };
}

} // namespace

const ToolCommand ResizeCommand = {
    "resize",
    "  tlvtool resize IN OUT WIDTH HEIGHT [--anchor POS] [--ring]\n"
    "      Write IN at a new size of WIDTH x HEIGHT cells (1 to 9999 each) to OUT,\n"
    "      keeping its cells, name, capture-the-flag setting and texture list.\n"
    "      --anchor POS  where the old map goes: nw (default), n, ne, w, center, e,\n"
    "                    sw, s or se; centred along an axis by floor((new - old)\n"
    "                    / 2); cut where the new map is smaller\n"
    "      --ring        make the new map's outer ring indestructible walls, as a\n"
    "                    new map has, over the cells that land there\n"
    "      New cells are empty floor. OUT may be IN.\n",
    Declare,
};

} // namespace talvor
