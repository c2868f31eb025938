// tlvtool: checks, creates and rewrites TALVOR map files without the window.
#include "FileReplacement.h"
#include "MapFileIO.h"
#include "MapNames.h"
#include "MapRender.h"
#include "MapStatistics.h"
#include "PngWriter.h"
#include "TerminalText.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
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
    "      --cell). OUT.png is replaced only once the new image is complete, and\n"
    "      never by an image of FILE itself. Needs no display.\n"
    "  tlvtool --help\n"
    "\n"
    "Files are written only as regular files: an OUT that is a folder, a device,\n"
    "a FIFO or a socket, or a link into /proc, is refused. The file replaced keeps\n"
    "its owner, group, permissions and extended attributes; a file with several\n"
    "names (hard links) is replaced under the name given only, with a warning.\n"
    "Names are printed with control bytes escaped as \\xHH.\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  usage error\n"
    "  2  a file cannot be read or written, is not a valid map file, or does not\n"
    "     fit in memory (nothing is written); or the output cannot be written\n"
    "  3  the file ended before all its cells; the cells not in the file keep their\n"
    "     reset contents (copy and render still write that map, as the editor would)\n";

// Every line the tool prints about a file goes through here: names and
// paths come from files and command lines and may hold control bytes.
void PrintLine(std::FILE* stream, const std::string& text)
{
    const std::string line = TerminalText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
}

int Fail(ExitStatus status, const std::string& message)
{
    PrintLine(stderr, "tlvtool: " + message);
    return status;
}

int UsageFailure(const std::string& message)
{
    PrintLine(stderr, "tlvtool: " + message);
    std::fputs("\n", stderr);
    std::fputs(Usage, stderr);
    return UsageError;
}

void Warn(const std::string& message)
{
    if (!message.empty())
        PrintLine(stderr, "tlvtool: warning: " + message);
}

// What a step that ran out of memory outside the checked blocks reports:
// what it needed when that is known, and what is free.
std::string OutOfMemory(const std::string& step, const std::string& path, std::uint64_t needed = 0)
{
    const MemoryRoom room = FreeMemory();
    return "Not enough memory to " + step + " \"" + path + "\"" + (needed ? ": it needs about " + MegabytesText(needed) + "," : ":")
           + " and " + std::to_string(room.Bytes >> 20) + " MB are free " + room.Limit;
}

bool ParseExtent(const std::string& text, std::int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && IsValidMapExtent(value);
}

void WarnEarlyEnd(const std::string& path, const MapReadResult& result)
{
    Warn("\"" + path + "\" ended after " + std::to_string(result.CellsRead) + " of "
         + std::to_string(result.Map.Tiles.CellCount()) + " cells"
         + (result.PartialCell ? " (the next cell is incomplete)" : "")
         + "; the missing cells have their reset contents");
}

// Loads or reports; returns false after printing the reader's message.
bool Load(const std::string& path, MapReadResult& result)
{
    try {
        result = LoadMapFromPath(path);
        return true;
    } catch (const std::bad_alloc&) {
        Fail(FileRefused, OutOfMemory("load", path));
    } catch (const std::exception& error) {
        Fail(FileRefused, error.what());
    }
    return false;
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
            const std::string why = WhyNameWillNotReadBack(name);
            if (!why.empty())
                return UsageFailure("the map name must be one word of 1 to 255 bytes without white space ("
                                    + why + ")");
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
        Warn(SaveMapToPath(positional[2], MapFileView{name, textures, false, grid}).Note);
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
    PrintLine(stdout, "Name: " + map.Name);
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
                               ? std::string("a texture index other than 0 but the texture list is empty")
                               : "a texture index outside the texture list (0 to "
                                     + std::to_string(map.Textures.size() - 1) + ")");
    warn(stats.BadPowerType, "a power-up kind outside 0 to 17");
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
        Warn(SaveMapToPath(args[1], MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles}).Note);
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    if (result.EarlyEnd) {
        WarnEarlyEnd(args[0], result);
        return EndedEarly;
    }
    return Success;
}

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
            std::int32_t x = 0, y = 0;
            if (i + 1 >= args.size() || !ParseCell(args[++i], x, y))
                return UsageFailure("--select needs a cell as X,Y (whole numbers from 0)");
            options.Select = std::make_pair(x, y);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        return UsageFailure("render takes FILE and OUT.png");
    const std::string& input = positional[0];
    const std::string& output = positional[1];
    MapReadResult result;
    if (!Load(input, result))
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
    const std::uint64_t imageBytes = ImageBytes(grid.Width(), grid.Height(), options.CellPixels);
    try {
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
    } catch (const NotEnoughMemory& error) {
        return Fail(FileRefused, "Cannot render \"" + input + "\": " + error.what());
    } catch (const std::bad_alloc&) {
        return Fail(FileRefused, OutOfMemory("render", input, imageBytes));
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    if (result.EarlyEnd) {
        WarnEarlyEnd(input, result);
        return EndedEarly;
    }
    return Success;
}

int RunCommand(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage, stdout);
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

// Output that could not be written (a full disk, a closed pipe's reader
// gone, /dev/full) is a failure, not a success.
int FinishOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        return Fail(FileRefused, std::string("cannot write the output: ")
                                     + (error ? std::strerror(error) : "write error"));
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageFailure("no command given");
    const std::string command = args.front();
    args.erase(args.begin());
    int status;
    try {
        status = RunCommand(command, args);
    } catch (const std::bad_alloc&) {
        // Each step reports its own shortage; this is the last resort.
        status = Fail(FileRefused, OutOfMemory(command, args.empty() ? std::string() : args.front()));
    }
    return FinishOutput(status);
}
