// new, check, copy and render: a map made, summarised, rewritten or drawn.
#include "Commands.h"

#include "FileReplacement.h"
#include "MapFileIO.h"
#include "MapNames.h"
#include "MapRender.h"
#include "MapStatistics.h"
#include "PngWriter.h"
#include "ToolSupport.h"

#include <sys/stat.h>

#include <charconv>
#include <new>
#include <system_error>

namespace talvor {

// Arguments are checked before anything is saved, the name ahead of the positional ones, so a
// usage failure leaves OUT untouched. With several mistakes only the first is reported.
int CommandNew(const NewArguments& args)
{
    // An empty reason means the name is accepted; otherwise the reason is quoted inside the usage
    // message.
    const std::string why = WhyNameWillNotReadBack(args.Name);
    if (!why.empty())
        return UsageFailure("the map name must be one word of 1 to 255 bytes without white space (" + why + ")");
    const std::vector<std::string>& positional = args.Positional;
    if (positional.size() != 3)
        return UsageFailure("new takes WIDTH HEIGHT OUT");
    std::int32_t width = 0, height = 0;
    if (!ParseExtent(positional[0], width) || !ParseExtent(positional[1], height))
        return UsageFailure("WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    try {
        // The grid and the empty texture list exist only in memory until SaveMapToPath; what any
        // of these steps throws ends as FileRefused.
        const TileGrid grid = TileGrid::CreateReset(width, height);
        const TextureList textures;
        Warn(SaveMapToPath(positional[2], MapFileView{args.Name, textures, false, grid}).Note);
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    return Success;
}

// Reads IN into a MapReadResult and saves it from there, so OUT is written anew from the parsed
// map, not copied byte for byte.
int CommandCopy(const CopyArguments& args)
{
    if (args.Positional.size() != 2)
        return UsageFailure("copy takes IN and OUT");
    MapReadResult result;
    if (!Load(args.Positional[0], result))
        return FileRefused;
    try {
        const MapFileContents& map = result.Map;
        Warn(SaveMapToPath(args.Positional[1], MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles}).Note);
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    // Tested after the save: an IN that ended early still gives an OUT, and the status tells the
    // caller. A failed save has already returned FileRefused, without this warning.
    if (result.EarlyEnd) {
        WarnEarlyEnd(args.Positional[0], result.CellsRead, result.Map.Tiles.CellCount(), result.PartialCell);
        return EndedEarly;
    }
    return Success;
}

namespace {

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
    // Each number must use up its whole side of the first comma. "3,4" gives 3 and 4; "1,2,3"
    // fails because the second parse stops at the next comma, and "3," because it finds no digits.
    // from_chars accepts a minus sign, hence the tests against 0, and reports a number too large
    // for 32 bits through ec. On failure x and y may already have been changed.
    return first.ec == std::errc() && first.ptr == begin + comma && second.ec == std::errc() && second.ptr == end
        && x >= 0 && y >= 0;
}

} // namespace

int CommandRender(const RenderArguments& args)
{
    RenderOptions options;
    options.Grid = args.Grid;
    if (args.CellGiven && !ParseExtent(args.Cell, options.CellPixels))
        return UsageFailure("--cell needs a whole number of pixels from 1 to 9999");
    if (args.SelectGiven) {
        std::int32_t x = 0, y = 0;
        if (!ParseCell(args.Select, x, y))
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
    // Only the loaded map can tell whether the cell exists, so this usage failure comes after the
    // read. In a map 10 cells wide, x may be 0 to 9.
    if (options.Select && !grid.Contains(options.Select->first, options.Select->second))
        return UsageFailure("--select " + std::to_string(options.Select->first) + "," + std::to_string(options.Select->second)
                            + " lies outside the " + std::to_string(grid.Width()) + " x " + std::to_string(grid.Height())
                            + " map");
    // The default depends on the map's size, so it too waits for the load. It must be settled
    // before the size checks below, which use CellPixels.
    if (!args.CellGiven)
        options.CellPixels = DefaultCellPixels(grid.Width(), grid.Height());
    const std::string tooLarge = WhyImageTooLarge(grid.Width(), grid.Height(), options.CellPixels);
    if (!tooLarge.empty())
        return UsageFailure(tooLarge);
    // Worked out before the try block because both RequireMemory and the bad_alloc handler need
    // it.
    const std::uint64_t imageBytes = ImageBytes(grid.Width(), grid.Height(), options.CellPixels);
    try {
        // Through a temporary file renamed over OUT, as maps are saved: a
        // failed or killed render leaves OUT as it was.
        FileReplacement image(output, "write");
        struct stat source {};
        // Goes by the file's status, not the spelling of the path, so the map is recognised under
        // another name as well. When stat fails there is nothing to compare and the test is
        // skipped.
        if (::stat(input.c_str(), &source) == 0 && image.Replaces(source))
            image.Fail("it is the map being rendered; nothing was written");
        // Must come before RenderMap, which makes the image. The sides are widened to 64 bits
        // before they are multiplied.
        RequireMemory(imageBytes, "an image of " + std::to_string(std::int64_t{grid.Width()} * options.CellPixels) + " x "
                                      + std::to_string(std::int64_t{grid.Height()} * options.CellPixels) + " pixels");
        WritePng(image.Fd(), output, RenderMap(grid, options));
        // Finish and Replace run only once WritePng has returned. An exception before Replace
        // skips the rename.
        image.Finish();
        Warn(image.Replace());
    } catch (const NotEnoughMemory& error) {
        // Handlers are tried in order, so the two for memory must stand before the general one,
        // which would otherwise catch bad_alloc and lose the input's name.
        return Fail(FileRefused, "Cannot render \"" + input + "\": " + error.what());
    } catch (const std::bad_alloc&) {
        return Fail(FileRefused, OutOfMemory("render", input, imageBytes));
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    if (result.EarlyEnd) {
        WarnEarlyEnd(input, result.CellsRead, grid.CellCount(), result.PartialCell);
        return EndedEarly;
    }
    return Success;
}

} // namespace talvor
