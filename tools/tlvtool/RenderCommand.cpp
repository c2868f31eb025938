// render: the whole map as a PNG image, in the editor's colours.
#include "ToolCommand.h"

#include "FileReplacement.h"
#include "MapFileIO.h"
#include "MapRender.h"
#include "PngWriter.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <charconv>
#include <memory>
#include <system_error>

namespace talvor {

namespace {

struct RenderArguments {
    std::vector<std::string> Positional; // FILE OUT.png
    std::optional<std::string> Cell;
    std::optional<std::string> Select;
    bool Grid = false;
};

// "X,Y" with X and Y whole numbers from 0 up to the 32-bit limit.
bool ParseCell(const std::string& value, std::int32_t& x, std::int32_t& y)
{
    const auto comma = value.find(',');
    if (comma == std::string::npos)
        return false;
    const char* const begin = value.data();
    const char* const end = begin + value.size();
    const auto first = std::from_chars(begin, begin + comma, x);
    const auto second = std::from_chars(begin + comma + 1, end, y);
    return first.ec == std::errc() && first.ptr == begin + comma && second.ec == std::errc() && second.ptr == end
        && x >= 0 && y >= 0;
}

int RunRender(const RenderArguments& args)
{
    RenderOptions options;
    options.Grid = args.Grid;
    if (args.Cell && !ParseExtent(*args.Cell, options.CellPixels))
        return UsageFailure("--cell needs a whole number of pixels from 1 to 9999");
    if (args.Select) {
        std::int32_t x = 0, y = 0;
        if (!ParseCell(*args.Select, x, y))
            return UsageFailure("--select needs a cell as X,Y (whole numbers from 0)");
        options.Select = std::make_pair(x, y);
    }
    if (args.Positional.size() != 2)
        return UsageFailure("render takes FILE and OUT.png");
    const std::string& input = args.Positional[0];
    const std::string& output = args.Positional[1];
    MapReadResult result;
    if (!Load(input, result))
        return FileRefused;
    const TileGrid& grid = result.Map.Tiles;
    if (options.Select && !grid.Contains(options.Select->first, options.Select->second))
        return UsageFailure("--select " + std::to_string(options.Select->first) + "," + std::to_string(options.Select->second)
                            + " lies outside the " + std::to_string(grid.Width()) + " x " + std::to_string(grid.Height())
                            + " map");
    if (!args.Cell)
        options.CellPixels = DefaultCellPixels(grid.Width(), grid.Height());
    const std::string tooLarge = WhyImageTooLarge(grid.Width(), grid.Height(), options.CellPixels);
    if (!tooLarge.empty())
        return UsageFailure(tooLarge);
    const std::uint64_t imageBytes = ImageBytes(grid.Width(), grid.Height(), options.CellPixels);
    const int status = RefuseOnFailure({"render", input, imageBytes}, [&] {
        // Through a temporary file renamed over OUT, as maps are saved: a
        // failed or killed render leaves OUT as it was.
        FileReplacement image(output, "write");
        struct stat source {};
        if (::stat(input.c_str(), &source) == 0 && image.Replaces(source))
            image.Fail("it is the map being rendered; nothing was written");
        RequireMemory(imageBytes, "an image of " + std::to_string(std::int64_t{grid.Width()} * options.CellPixels) + " x "
                                      + std::to_string(std::int64_t{grid.Height()} * options.CellPixels) + " pixels");
        WritePng(image.Fd(), output, RenderMap(grid, options));
        image.Finish();
        Warn(image.Replace());
        return int{Success};
    });
    return status == Success ? EndStatus(input, EndOf(result)) : status;
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<RenderArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option_function<std::string>("--cell", [args](const std::string& value) { args->Cell = value; });
    command.add_option_function<std::string>("--select", [args](const std::string& value) { args->Select = value; });
    command.add_flag("--grid", args->Grid);
    return [args] { return RunRender(*args); };
}

} // namespace

const ToolCommand RenderCommand = {
    "render",
    "  tlvtool render FILE OUT.png [--cell N] [--grid] [--select X,Y]\n"
    "      Draw the whole map as a PNG image, each cell in the editor's colours.\n"
    "      --cell N      pixels per cell (default: the most that keeps the longer\n"
    "                    side at most 4096 pixels, at least 1)\n"
    "      --grid        one-pixel white lines between cells, as in the editor\n"
    "                    (with --cell 3 or more)\n"
    "      --select X,Y  outline cell (X, Y) as the editor outlines the selection\n"
    "      Images over 16384 pixels a side or 1 GiB are refused (use a smaller\n"
    "      --cell). OUT.png is replaced only once the new image is complete, and\n"
    "      never by an image of FILE itself. Needs no display.\n",
    Declare,
};

} // namespace talvor
