// diff: what changed between two maps, read as they stream.
#include "ToolCommand.h"

#include "DiffImage.h"
#include "DiffRun.h"
#include "FileReplacement.h"
#include "MapInput.h"
#include "LineOutput.h"
#include "ChangedCells.h"
#include "MapCellPair.h"
#include "MapCellStream.h"
#include "MapDiff.h"
#include "MemoryBudget.h"
#include "PngWriter.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>

namespace talvor {

namespace {

struct CellCounts {
    std::uint64_t Changed = 0;
    std::uint64_t Listed = 0;
};

// Maps of different sizes are not compared, but both are read through for
// their refusals and early ends (OLD on a second thread), and NEW drawn.
void ReadThrough(MapCellStream& old, MapCellStream& now, StreamedMapImage* image)
{
    const auto height = static_cast<std::uint64_t>(now.Header().Height);
    std::exception_ptr oldFailure, newFailure;
    {
        std::jthread reader([&] {
            try {
                while (!old.Next().empty()) {
                }
            } catch (...) {
                oldFailure = std::current_exception();
            }
        });
        try {
            std::uint64_t first = 0;
            for (std::span<const TTile> news; !(news = now.Next()).empty(); first += news.size())
                for (std::size_t i = 0; image && i < news.size(); ++i)
                    image->Cell(static_cast<std::int32_t>((first + i) / height),
                                static_cast<std::int32_t>((first + i) % height), news[i], false);
        } catch (...) {
            newFailure = std::current_exception();
        }
    }
    if (const std::exception_ptr failure = FirstRefusal({newFailure, oldFailure}))
        std::rethrow_exception(failure);
}

// Reads both maps to their ends; compares their cells when they have the
// same size, and draws NEW's cells into `image` when there is one.
CellCounts CompareCells(MapCellStream& old, MapCellStream& now, bool compare, const DiffOptions& options,
                        StreamedMapImage* image, LineOutput& out, std::optional<ChangedCellWalk>& walk)
{
    CellCounts counts;
    CellChanges changes;
    const auto height = static_cast<std::uint64_t>(now.Header().Height);
    if (!compare) {
        ReadThrough(old, now, image);
        return counts;
    }
    if (!image) {
        // Only the changed cells matter: two threads share the maps.
        ChangedCellOptions walkOptions;
        walkOptions.Listed = options.Limit;
        walk.emplace(old, now, walkOptions);
        counts.Changed = walk->Run([&](const CellChange& change) {
            ++counts.Listed;
            out.Line(CellChangeLine(static_cast<std::int32_t>(change.Index / height),
                                    static_cast<std::int32_t>(change.Index % height), changes,
                                    ChangedFields(change.Old, change.New, changes)));
        });
        return counts;
    }
    // Every cell is drawn: NEW's cells come batch by batch, with OLD's.
    MapCellPair pair(old, now);
    for (MapCellPair::Batch batch; !(batch = pair.Next()).Empty();) {
        auto x = static_cast<std::int32_t>(batch.First / height);
        auto y = static_cast<std::int32_t>(batch.First % height);
        for (std::size_t i = 0; i < batch.New.size(); ++i) {
            const bool changed = !batch.Same && !(batch.Old[i] == batch.New[i]);
            if (changed && counts.Changed++ < options.Limit) {
                ++counts.Listed;
                out.Line(CellChangeLine(x, y, changes, ChangedFields(batch.Old[i], batch.New[i], changes)));
            }
            image->Cell(x, y, batch.New[i], changed);
            if (++y == static_cast<std::int32_t>(height)) {
                y = 0;
                ++x;
            }
        }
    }
    return counts;
}

// Opens the image's target first, so that a refused one costs no reading.
struct DiffPng {
    DiffPng(const std::string& path, const std::vector<const MapInput*>& maps) : File(path, "write"), Path(path)
    {
        for (const MapInput* map : maps) {
            const std::optional<struct stat> source = map->Identity();
            if (source && File.Replaces(*source))
                File.Fail("it is one of the maps being compared; nothing was written");
        }
    }
    FileReplacement File;
    std::string Path;
};

} // namespace

int RunDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options, bool forGit)
{
    MapInput oldInput(oldPath), newInput(newPath);
    std::optional<MapCellStream> old, now;
    std::optional<ChangedCellWalk> walk; // after the streams: it may hold streams over their files
    bool differs = false;
    CommandStep step{"compare", oldInput.Name()};
    const int status = RefuseOnFailure(step, [&] {
        LineOutput out; // flushed before a refusal is reported, too
        oldInput.OpenStream(old);
        newInput.OpenStream(now);
        const MapHeader& a = old->Header();
        const MapHeader& b = now->Header();
        const bool sameSize = a.Width == b.Width && a.Height == b.Height;
        std::optional<DiffPng> png;
        std::optional<StreamedMapImage> image;
        if (options.Png) {
            png.emplace(*options.Png, std::vector<const MapInput*>{&oldInput, &newInput});
            const int pitch = options.CellPixels ? options.CellPixels : DefaultCellPixels(b.Width, b.Height);
            const std::string tooLarge = WhyImageTooLarge(b.Width, b.Height, pitch);
            if (!tooLarge.empty())
                return UsageFailure("diff", "\"" + newInput.Name() + "\": " + tooLarge);
            step = {"draw", newInput.Name()};
            RequireMemory(ImageBytes(b.Width, b.Height, pitch),
                          "an image of " + std::to_string(b.Width * pitch) + " x " + std::to_string(b.Height * pitch)
                              + " pixels");
            image.emplace(b.Width, b.Height, pitch);
            step = {"compare", oldInput.Name()};
        }
        std::size_t headerCount = 0, textureCount = 0;
        for (const std::string& line : HeaderChanges(a, b, headerCount, textureCount))
            out.Line(TerminalText(line));
        if (forGit && !sameSize)
            out.Line("Cells: not compared, the sizes differ");
        const CellCounts counts = CompareCells(*old, *now, sameSize, options, image ? &*image : nullptr, out, walk);
        if (!forGit) {
            out.Line("Header changes: " + std::to_string(headerCount));
            out.Line("Texture changes: " + std::to_string(textureCount));
            out.Line(sameSize ? "Changed cells: " + std::to_string(counts.Changed) + " of "
                                    + std::to_string(now->CellCount())
                                    + (counts.Listed < counts.Changed
                                           ? " (the first " + std::to_string(counts.Listed) + " listed)"
                                           : std::string())
                              : std::string("Changed cells: not compared, the sizes differ"));
        }
        out.Flush();
        if (png) {
            WritePng(png->File.Fd(), png->Path, image->Image());
            png->File.Finish();
            Warn(png->File.Replace());
        }
        differs = headerCount + textureCount > 0 || counts.Changed > 0;
        return int{Success};
    });
    if (status != Success)
        return status;
    // The streams that read the last cells know where each file ended.
    const CellsEnd oldEnd = EndOf(walk ? walk->OldEnd() : *old);
    const CellsEnd newEnd = EndOf(walk ? walk->NewEnd() : *now);
    WarnEarlyEnd(oldInput.Name(), oldEnd);
    WarnEarlyEnd(newInput.Name(), newEnd);
    if (oldEnd.EarlyEnd || newEnd.EarlyEnd)
        return EndedEarly;
    return differs ? Findings : Success;
}

namespace {

struct DiffArguments {
    std::vector<std::string> Positional; // OLD NEW
    std::optional<std::string> Png;
    std::optional<std::string> Cell;
    std::optional<std::string> Limit;
};

const char* const Name = "diff";

int RunDiffCommand(const DiffArguments& args)
{
    DiffOptions options;
    if (args.Limit && !ParseCount(*args.Limit, options.Limit))
        return UsageFailure(Name, "--limit needs a whole number of cells from 0");
    if (args.Png) {
        if (args.Png->empty())
            return UsageFailure(Name, "--png needs a file name");
        options.Png = args.Png;
    }
    if (args.Cell && !args.Png)
        return UsageFailure(Name, "--cell goes with --png: it sets the pixels per cell of the image");
    if (args.Cell && !ParseExtent(*args.Cell, options.CellPixels))
        return UsageFailure(Name, "--cell needs a whole number of pixels from 1 to 9999");
    if (args.Positional.size() != 2)
        return UsageFailure(Name, "diff takes OLD and NEW");
    const std::string twice = WhyStandardInputTwice(args.Positional);
    if (!twice.empty())
        return UsageFailure(Name, twice);
    return RunDiff(args.Positional[0], args.Positional[1], options, false);
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<DiffArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option_function<std::string>("--png", [args](const std::string& value) { args->Png = value; });
    command.add_option_function<std::string>("--cell", [args](const std::string& value) { args->Cell = value; });
    command.add_option_function<std::string>("--limit", [args](const std::string& value) { args->Limit = value; });
    return [args] { return RunDiffCommand(*args); };
}

} // namespace

const ToolCommand DiffCommand = {
    Name,
    "  tlvtool diff OLD NEW [--png OUT] [--cell N] [--limit N]\n"
    "      Print what changed from OLD to NEW (either may be \"-\": standard input):\n"
    "      the name, size, capture-the-flag and texture list (added, removed,\n"
    "      renamed, by position), then each changed cell in file order as\n"
    "      \"X,Y: Field old -> new\", then the counts.\n"
    "      Maps of the same size are compared as they are read, in little memory.\n"
    "      --png OUT  also draw NEW in the editor's colours, changed cells framed\n"
    "                 in magenta, 2 pixels wide or an eighth of a cell (filled\n"
    "                 when a cell is under 5 pixels)\n"
    "      --cell N   the image's pixels per cell (default as for render)\n"
    "      --limit N  list at most N cells (the counts stay whole)\n",
    Declare,
};

} // namespace talvor
