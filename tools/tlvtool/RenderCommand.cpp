// render: whole maps as PNG images, in the editor's colours.
#include "ToolCommand.h"

#include "safefile/FileReplacement.h"
#include "mapview/DiffImage.h"
#include "mapfile/MapFileIO.h"
#include "mapview/MapRender.h"
#include "mapcheck/MapStatistics.h"
#include "mapview/PngWriter.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <system_error>

namespace talvor {

namespace {

const char* const Name = "render";

// The texts are kept as typed and parsed in RunRender. How many positional arguments are right
// depends on whether OutDir is given.
struct RenderArguments {
    std::vector<std::string> Positional; // FILE OUT.png, or FILE... with --out-dir
    std::optional<std::string> Cell;
    std::optional<std::string> Select;
    std::optional<std::string> OutDir;
    bool Grid = false;
    bool Problems = false;
};

// The image of MAP.tlv in a folder: MAP.png.
std::string ImageName(const std::string& map)
{
    // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = map.substr(map.find_last_of('/') + 1);
    // Only an ending of exactly .tlv is dropped, and only if something stands before it:
    // maps/arena.tlv gives arena.png, but a file called .tlv gives .tlv.png.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tlv") == 0)
        name.resize(name.size() - 4);
    return name + ".png";
}

// What a render of one map finds as it reads the cells: the image, unless
// it cannot be drawn, and the problems check lists by cell.
struct StreamedRender {
    std::optional<StreamedMapImage> Image;
    // Present only with --problems; DrawCells asks it about each cell.
    std::optional<MapStatistics> Problems;
};

// Reads every cell of `stream` in file order, drawing each into the image
// and marking those with a problem as they come. Throws MapFileError.
void DrawCells(MapCellStream& stream, StreamedRender& render)
{
    // Cells come down one column after another, so the height turns a cell's index into its place.
    const auto height = static_cast<std::uint64_t>(stream.Header().Height);
    for (std::span<const TTile> cells; !(cells = stream.Next()).empty();) {
        // Position already counts this batch. At position 60 after a batch of 13 the first cell is
        // 47, which at height 20 is x 2, y 7.
        const std::uint64_t first = stream.Position() - cells.size();
        auto x = static_cast<std::int32_t>(first / height);
        auto y = static_cast<std::int32_t>(first % height);
        for (const TTile& cell : cells) {
            // Asked even when there is no image; without --problems no cell is marked.
            const bool problem = render.Problems && render.Problems->Add(x, y, cell);
            if (render.Image)
                render.Image->Cell(x, y, cell, problem);
            // The bottom of a column leads to the top of the next, which saves dividing for each
            // cell.
            if (++y == static_cast<std::int32_t>(height)) {
                y = 0;
                ++x;
            }
        }
    }
}

// Draws one map into `output` as its cells stream, holding the image and
// never the map; returns its exit status.
int RenderOne(MapInput& input, const std::string& output, RenderOptions options, bool cellGiven, bool problems)
{
    // Declared outside the try block because the header and the reader's findings are needed after
    // it.
    std::optional<MapCellStream> stream;
    StreamedRender render;
    std::string tooLarge;
    bool selectOutside = false;
    try {
        input.OpenStream(stream);
        const MapHeader& header = stream->Header();
        // A default size depends on the map, so it can be chosen only once the header is known.
        if (!cellGiven)
            options.CellPixels = DefaultCellPixels(header.Width, header.Height);
        // Only the upper bounds are tested, as RunRender has refused negative numbers. In a map 30
        // wide the last x is 29.
        selectOutside = options.Select
            && !(options.Select->first < header.Width && options.Select->second < header.Height);
        tooLarge = WhyImageTooLarge(header.Width, header.Height, options.CellPixels);
        // A map that is refused, or whose image is, is read through all the
        // same: the reader's verdict on the file is said first.
        bool fits = false;
        if (!selectOutside && tooLarge.empty()) {
            try {
                // Too little memory is no reason to stop reading: the exception is dropped here,
                // and the same check is made again below, where its message is reported.
                RequireImageMemory(header.Width, header.Height, options.CellPixels);
                fits = true;
            } catch (const NotEnoughMemory&) {
            }
        }
        if (fits)
            render.Image.emplace(header.Width, header.Height, options);
        // Made from the header, before the first cell is read, as the limits for a cell depend on
        // the map's texture count and mode.
        if (problems)
            render.Problems.emplace(header.Textures.size(), header.CaptureTheFlag, 0);
        DrawCells(*stream, render);
    } catch (const std::exception& error) {
        // Everything thrown while opening or reading counts as a refusal of the file.
        return Fail(FileRefused, RefusalText(error, input.Name()));
    }
    const MapHeader& header = stream->Header();
    const CellsOffLines offLines = stream->OffTheirLines();
    WarnCellsOffTheirLines(input.Name(), *stream);
    // Held back until now, so that a damaged map is reported as such even when the selection is
    // wrong too.
    if (selectOutside)
        return UsageFailure(Name, "--select " + std::to_string(options.Select->first) + ","
                                      + std::to_string(options.Select->second) + " lies outside the "
                                      + std::to_string(header.Width) + " x " + std::to_string(header.Height) + " map");
    if (!tooLarge.empty())
        return UsageFailure(Name, "\"" + input.Name() + "\": " + tooLarge);
    const std::uint64_t imageBytes = ImageBytes(header.Width, header.Height, options.CellPixels);
    // The image's size in bytes goes along for the report of a failure; all writing happens
    // inside, so that any exception becomes a status.
    const int status = RefuseOnFailure({"render", input.Name(), imageBytes}, [&] {
        // Through a temporary file renamed over OUT, as maps are saved: a
        // failed or killed render leaves OUT as it was.
        FileReplacement image(output, "write");
        // Compared by the file's identity, so OUT may not be the map under another path either.
        const std::optional<struct stat> source = input.Identity();
        if (source && image.Replaces(*source))
            image.Fail("it is the map being rendered; nothing was written");
        if (!render.Image) // says why it was not drawn
            RequireImageMemory(header.Width, header.Height, options.CellPixels);
        // The first cell off its line is a problem check lists by cell too.
        if (problems && offLines.Line != 0) {
            const auto height = static_cast<std::uint64_t>(header.Height);
            render.Image->Mark(static_cast<std::int32_t>(offLines.Cell / height),
                               static_cast<std::int32_t>(offLines.Cell % height));
        }
        WritePng(image.Fd(), output, render.Image->Image(), PngPackingFor(options.CellPixels));
        // Finish completes the new file and Replace then puts it in place, so OUT changes only
        // after the whole image is written.
        image.Finish();
        Warn(image.Replace());
        return int{Success};
    });
    // The status for how the map's file ended counts only when the image was made; a failure goes
    // first.
    return status == Success ? EndStatus(input.Name(), EndOf(*stream)) : status;
}

// Makes DIR when it does not exist and the folder it would be in does, as
// mkdir would (its mode 0777 less the umask). Returns why images cannot be
// written there, or empty.
std::string MakeImageFolder(const std::string& dir)
{
    const std::string refused = "Cannot write images into \"" + dir + "\": ";
    struct stat folder {};
    // stat follows links, so a link to a folder is accepted as one.
    if (::stat(dir.c_str(), &folder) != 0) {
        // These two errors mean that nothing is there yet, so making the folder is tried. Others,
        // such as a lack of permission, are reported at once.
        if (errno != ENOENT && errno != ENOTDIR)
            return SystemErrorText("Cannot write images into", dir, errno);
        // Makes the last folder of the path alone; missing parents are an error, told apart by
        // errno below.
        if (::mkdir(dir.c_str(), 0777) == 0)
            return {};
        if (errno == ENOENT)
            return refused + "the folder does not exist, nor does the folder it would be made in";
        if (errno == ENOTDIR)
            return refused + "the folder does not exist, and the path to it passes through a file";
        // With EEXIST something has come to bear the name since the first stat, so it is looked at
        // again and must pass the folder test below.
        if (errno != EEXIST)
            return SystemErrorText("Cannot make the folder", dir, errno);
        if (::stat(dir.c_str(), &folder) != 0) // made by another at the same moment
            return SystemErrorText("Cannot write images into", dir, errno);
    }
    // Reached by a path that was there from the start and by one that appeared meanwhile.
    if (!S_ISDIR(folder.st_mode))
        return refused + "it is not a folder";
    return {};
}

// Checks the options both forms share, then draws one map, or each map into a folder. In the
// folder form every name is checked before the folder is made, so a usage mistake leaves nothing
// behind.
int RunRender(const RenderArguments& args)
{
    RenderOptions options;
    options.Grid = args.Grid;
    // Without --cell the parser is skipped, and RenderOne picks a size for each map.
    if (args.Cell && !ParseExtent(*args.Cell, options.CellPixels))
        return UsageFailure(Name, "--cell needs a whole number of pixels from 1 to 9999");
    if (args.Select) {
        std::int32_t x = 0, y = 0;
        // Only the lower bound can be checked here, since the map's size is not known yet.
        if (!ParseNumberPair(*args.Select, x, y) || x < 0 || y < 0)
            return UsageFailure(Name, "--select needs a cell as X,Y (whole numbers from 0)");
        options.Select = std::make_pair(x, y);
    }
    if (!args.OutDir) {
        if (args.Positional.size() != 2)
            return UsageFailure(Name, "render takes FILE and OUT.png, or FILE... and --out-dir DIR");
        MapInput input(args.Positional[0]);
        // Whether --cell was given is passed separately, because CellPixels alone does not tell a
        // chosen size from the default.
        return RenderOne(input, args.Positional[1], options, args.Cell.has_value(), args.Problems);
    }

    // One image a map, each named after its map.
    if (args.Positional.empty())
        return UsageFailure(Name, "render --out-dir takes one FILE or more");
    // A cell that lies inside one map may lie outside another.
    if (options.Select)
        return UsageFailure(Name, "--select goes with one FILE and OUT.png, not with --out-dir");
    if (args.OutDir->empty())
        return UsageFailure(Name, "--out-dir needs a folder");
    std::map<std::string, std::string> drawnTo; // image name -> its map
    for (const std::string& map : args.Positional) {
        if (map == MapInput::StandardInput)
            return UsageFailure(Name, "standard input has no name to give its image: use FILE OUT.png");
        // emplace keeps the earlier entry when the name is taken, so the message can name both
        // maps: a/x.tlv and b/x.tlv would both become x.png.
        const auto [at, added] = drawnTo.emplace(ImageName(map), map);
        if (!added)
            return UsageFailure(Name, "\"" + at->second + "\" and \"" + map + "\" would both be drawn to \""
                                          + *args.OutDir + "/" + at->first + "\"");
    }
    const std::string folderRefused = MakeImageFolder(*args.OutDir);
    if (!folderRefused.empty())
        return Fail(FileRefused, folderRefused);
    int status = Success;
    // A map that fails does not stop the loop. Each input is opened and let go in its own round,
    // so one map at a time is in work.
    for (const std::string& map : args.Positional) {
        MapInput input(map);
        // Keeps the worse of the two statuses, so a later success cannot hide an earlier refusal.
        status = WorstStatus(status, RenderOne(input, *args.OutDir + "/" + ImageName(map), options,
                                               args.Cell.has_value(), args.Problems));
    }
    return status;
}

CommandRun Declare(CLI::App& command)
{
    // Owned jointly by the option callbacks and the returned function, so it is still there when
    // parsing fills it and the command runs.
    auto args = std::make_shared<RenderArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    // A callback, so that the optional stays empty unless the option is given; the two flags need
    // no such care and default to false.
    command.add_option_function<std::string>("--cell", [args](const std::string& value) { args->Cell = value; });
    command.add_option_function<std::string>("--select", [args](const std::string& value) { args->Select = value; });
    command.add_option_function<std::string>("--out-dir", [args](const std::string& value) { args->OutDir = value; });
    command.add_flag("--grid", args->Grid);
    command.add_flag("--problems", args->Problems);
    return [args] { return RunRender(*args); };
}

// Two forms, told apart by --out-dir, which the second names as its third string. RunRender
// follows the same split.
const ToolForm Forms[] = {
    {"FILE OUT.png [--cell N] [--grid] [--select X,Y] [--problems]", "map png"},
    {"FILE... --out-dir DIR [--cell N] [--grid] [--problems]", "map...", "--out-dir"},
};

// The help texts repeat rules the code keeps, such as the 1 to 9999 of --cell and the order of
// statuses for --out-dir, and must change with them.
const ToolOption Options[] = {
    {"--cell", "N", nullptr,
     "pixels per cell (default 8, fewer where the longer side\n"
     "would pass 4096 pixels; at least 1)",
     "Pixels per cell, 1 to 9999. The default is 8, or less where the longer\n"
     "side of the image would be over 4096 pixels (at least 1)."},
    {"--grid", nullptr, nullptr,
     "one-pixel white lines between cells, as in the editor\n"
     "(with --cell 3 or more)",
     "Draw one-pixel white lines between cells, as the editor's view does.\n"
     "Only with 3 or more pixels a cell."},
    {"--select", "X,Y", nullptr,
     "outline cell (X, Y) as the editor outlines the selection",
     "Outline cell *X*,*Y* in yellow, as the editor outlines the selected cell.\n"
     "The cell must lie inside the map. Not with **--out-dir**."},
    {"--problems", nullptr, nullptr,
     "frame in magenta every cell that has a problem check\n"
     "lists by cell",
     "Frame in magenta every cell that has one of the problems **check** lists\n"
     "by cell (all of them, not only the first five), the frame 2 pixels wide or an eighth of the cell, whichever is more (a cell\n"
     "under 5 pixels is filled)."},
    {"--out-dir", "DIR", "dir",
     "write each map's image into the folder DIR, made\n"
     "when the folder it would be in exists",
     "Draw each *FILE* into the folder *DIR* as *NAME*.png for *NAME*.tlv\n"
     "(maps/arena.tlv as *DIR*/arena.png). A *DIR* that does not exist is made\n"
     "(as **mkdir** makes it) when the folder it would be in exists; otherwise\n"
     "it is refused (status 2), as is a *DIR* that is not a folder. Two maps of the same\n"
     "name, and **-**, are refused. A map that cannot be drawn is reported and\n"
     "the others are still drawn; the exit status is the worst, in the order\n"
     "2, 1, 3, 0."},
};

const char* const Summary =
    "Draw the whole map FILE (\"-\": standard input) as a PNG image, each cell\n"
    "in the editor's colours; with --out-dir, each FILE into DIR, named after\n"
    "it (maps/arena.tlv as DIR/arena.png).";
// The image limits are stated here as plain text; the check itself is made by WhyImageTooLarge.
const char* const Notes =
    "Images over 16384 pixels a side or 1 GiB are refused (use a smaller\n"
    "--cell). OUT.png is replaced only once the new image is complete, and\n"
    "never by an image of FILE itself. Needs no display.";

} // namespace

const ToolCommand RenderCommand = {Name, Forms, Summary, Options, Notes, Declare};

} // namespace talvor
