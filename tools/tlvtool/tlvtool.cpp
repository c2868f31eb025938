// tlvtool: checks, creates and rewrites TALVOR map files without the window.
#include "MapFileIO.h"
#include "MapRender.h"
#include "MapStatistics.h"
#include "PngWriter.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace talvor;

namespace {

enum ExitStatus { Success = 0, UsageError = 1, FileRefused = 2, EndedEarly = 3 };

const char* const Usage =
    "Usage:\n"
    "  tlvtool new WIDTH HEIGHT OUT [--name NAME]\n"
    "      Write a new map of WIDTH x HEIGHT cells (1 to 9999 each): floor ringed by\n"
    "      indestructible walls, no textures, named NAME (default \"Name\"; one word\n"
    "      of 1 to 255 bytes).\n"
    "  tlvtool check FILE\n"
    "      Read FILE and print its name, size, capture-the-flag setting, texture\n"
    "      count and counts of walls, floor, power-ups, player spawns and flag\n"
    "      spawns, then one warning per kind of suspect value (texture index outside\n"
    "      the texture list, power-up kind outside 0 to 17) with its count and the\n"
    "      first cell it occurs at.\n"
    "  tlvtool copy IN OUT\n"
    "      Read IN and write it to OUT exactly as the editor saves it. OUT is replaced\n"
    "      only once the new file is complete.\n"
    "  tlvtool render FILE OUT.png [--cell N] [--grid] [--select X,Y]\n"
    "      Draw the whole map as a PNG image, each cell in the editor's colours.\n"
    "      --cell N      pixels per cell (default: the most that keeps the longer\n"
    "                    side at most 4096 pixels, at least 1)\n"
    "      --grid        one-pixel white lines between cells, as in the editor\n"
    "                    (with --cell 3 or more)\n"
    "      --select X,Y  outline cell (X, Y) as the editor outlines the selection\n"
    "      Images over 16384 pixels a side or 1 GiB are refused (use a smaller\n"
    "      --cell). Needs no display.\n"
    "  tlvtool --help\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  usage error\n"
    "  2  the file cannot be opened or is not a valid map file (nothing is written)\n"
    "  3  the file ended before all its cells; the cells not in the file keep their\n"
    "     reset contents (copy and render still write that map, as the editor would)\n";

int Fail(ExitStatus status, const std::string& message)
{
    std::cerr << "tlvtool: " << message << '\n';
    return status;
}

int UsageFailure(const std::string& message)
{
    std::cerr << "tlvtool: " << message << "\n\n" << Usage;
    return UsageError;
}

bool ParseExtent(const std::string& text, std::int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && IsValidMapExtent(value);
}

bool IsOneWordName(const std::string& name)
{
    if (name.empty() || name.size() > MaxNameBytes)
        return false;
    for (unsigned char c : name)
        if (c == 0 || c == ' ' || (c >= '\t' && c <= '\r'))
            return false;
    return true;
}

void WarnEarlyEnd(const std::string& path, const MapReadResult& result)
{
    std::cerr << "tlvtool: warning: \"" << path << "\" ended after " << result.CellsRead << " of "
              << result.Map.Tiles.CellCount() << " cells"
              << (result.PartialCell ? " (the next cell is incomplete)" : "")
              << "; the missing cells have their reset contents\n";
}

// Loads or reports; returns false after printing the reader's message.
bool Load(const std::string& path, MapReadResult& result)
{
    try {
        result = LoadMapFromPath(path);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "tlvtool: " << error.what() << '\n';
        return false;
    }
}

int CommandNew(const std::vector<std::string>& args)
{
    std::string name = "Name";
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--name") {
            if (i + 1 >= args.size())
                return UsageFailure("--name needs a value");
            name = args[++i];
            if (!IsOneWordName(name))
                return UsageFailure("the map name must be one word of 1 to 255 bytes without white space");
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3)
        return UsageFailure("new takes WIDTH HEIGHT OUT");
    std::int32_t width = 0, height = 0;
    if (!ParseExtent(positional[0], width) || !ParseExtent(positional[1], height))
        return UsageFailure("WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    try {
        const TileGrid grid = TileGrid::CreateReset(width, height);
        const TextureList textures;
        SaveMapToPath(positional[2], MapFileView{name, textures, false, grid});
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    return Success;
}

int CommandCheck(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageFailure("check takes one FILE");
    MapReadResult result;
    if (!Load(args[0], result))
        return FileRefused;
    const MapFileContents& map = result.Map;
    const MapStatistics stats = ComputeStatistics(map);
    std::printf("Name: %s\n", map.Name.c_str());
    std::printf("Size: %d x %d (%zu cells)\n", map.Tiles.Width(), map.Tiles.Height(), map.Tiles.CellCount());
    std::printf("Capture the flag: %s\n", map.CaptureTheFlag ? "yes" : "no");
    std::printf("Textures: %zu\n", map.Textures.size());
    std::printf("Walls: %llu\n", static_cast<unsigned long long>(stats.Walls));
    std::printf("Floor: %llu\n", static_cast<unsigned long long>(stats.Floor));
    std::printf("Power-ups: %llu\n", static_cast<unsigned long long>(stats.PowerUps));
    std::printf("Player spawns: %llu\n", static_cast<unsigned long long>(stats.PlayerSpawns));
    std::printf("Flag spawns: %llu\n", static_cast<unsigned long long>(stats.FlagSpawns));
    auto warn = [](const MapStatistics::Suspect& suspect, const std::string& what) {
        if (suspect.Count)
            std::printf("warning: %llu cell%s %s; first at cell (%d, %d)\n",
                        static_cast<unsigned long long>(suspect.Count), suspect.Count == 1 ? " has" : "s have",
                        what.c_str(), suspect.FirstX, suspect.FirstY);
    };
    warn(stats.BadTexture, map.Textures.empty()
                               ? std::string("a texture index but the texture list is empty")
                               : "a texture index outside the texture list (0 to "
                                     + std::to_string(map.Textures.size() - 1) + ")");
    warn(stats.BadPowerType, "a power-up kind outside 0 to 17");
    std::fflush(stdout);
    if (result.EarlyEnd) {
        WarnEarlyEnd(args[0], result);
        return EndedEarly;
    }
    return Success;
}

int CommandCopy(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return UsageFailure("copy takes IN and OUT");
    MapReadResult result;
    if (!Load(args[0], result))
        return FileRefused;
    try {
        const MapFileContents& map = result.Map;
        SaveMapToPath(args[1], MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    if (result.EarlyEnd) {
        WarnEarlyEnd(args[0], result);
        return EndedEarly;
    }
    return Success;
}

int CommandRender(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    RenderOptions options;
    bool cellGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cell") {
            if (i + 1 >= args.size() || !ParseExtent(args[i + 1], options.CellPixels))
                return UsageFailure("--cell needs a whole number of pixels from 1 to 9999");
            cellGiven = true;
            ++i;
        } else if (args[i] == "--grid") {
            options.Grid = true;
        } else if (args[i] == "--select") {
            const std::string value = i + 1 < args.size() ? args[++i] : std::string();
            const auto comma = value.find(',');
            std::int32_t x = 0, y = 0;
            const char* end = value.data() + value.size();
            if (comma == std::string::npos
                || std::from_chars(value.data(), value.data() + comma, x).ptr != value.data() + comma
                || std::from_chars(value.data() + comma + 1, end, y).ptr != end || x < 0 || y < 0)
                return UsageFailure("--select needs a cell as X,Y");
            options.Select = std::make_pair(x, y);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        return UsageFailure("render takes FILE and OUT.png");
    MapReadResult result;
    if (!Load(positional[0], result))
        return FileRefused;
    const TileGrid& grid = result.Map.Tiles;
    if (options.Select && !grid.Contains(options.Select->first, options.Select->second))
        return UsageFailure("--select " + std::to_string(options.Select->first) + "," + std::to_string(options.Select->second)
                            + " lies outside the " + std::to_string(grid.Width()) + " x " + std::to_string(grid.Height())
                            + " map");
    if (!cellGiven)
        options.CellPixels = DefaultCellPixels(grid.Width(), grid.Height());
    const std::string tooLarge = WhyImageTooLarge(grid.Width(), grid.Height(), options.CellPixels);
    if (!tooLarge.empty())
        return UsageFailure(tooLarge);
    try {
        WritePng(positional[1], RenderMap(grid, options));
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    if (result.EarlyEnd) {
        WarnEarlyEnd(positional[0], result);
        return EndedEarly;
    }
    return Success;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageFailure("no command given");
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage;
        return Success;
    }
    if (command == "new")
        return CommandNew(args);
    if (command == "check")
        return CommandCheck(args);
    if (command == "copy")
        return CommandCopy(args);
    if (command == "render")
        return CommandRender(args);
    return UsageFailure("unknown command \"" + command + "\"");
}
