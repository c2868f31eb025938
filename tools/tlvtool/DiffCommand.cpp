// diff: what changed between two maps, read as they stream, and git's
// external diff driver on top of it.
#include "Commands.h"

#include "DiffImage.h"
#include "FileReplacement.h"
#include "ChangedCells.h"
#include "MapCellPair.h"
#include "MapCellStream.h"
#include "MapDiff.h"
#include "MemoryBudget.h"
#include "PngWriter.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <sys/stat.h>

#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <thread>

namespace talvor {

namespace {

struct DiffOptions {
    std::uint64_t Limit = std::numeric_limits<std::uint64_t>::max();
    std::optional<std::string> Png;
};

// Lines for stdout, written in large blocks: a diff can list millions of cells.
class Output {
public:
    ~Output() { Flush(); }
    void Line(const std::string& text)
    {
        Text += text;
        Text += '\n';
        if (Text.size() >= (1u << 20))
            Flush();
    }
    void Flush()
    {
        std::fwrite(Text.data(), 1, Text.size(), stdout);
        Text.clear();
    }

private:
    std::string Text;
};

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
    if (const std::exception_ptr failure = FirstRefusal(oldFailure, newFailure))
        std::rethrow_exception(failure);
}

// Reads both maps to their ends; compares their cells when they have the
// same size, and draws NEW's cells into `image` when there is one.
CellCounts CompareCells(MapCellStream& old, MapCellStream& now, bool compare, const DiffOptions& options,
                        StreamedMapImage* image, Output& out, std::optional<ChangedCellWalk>& walk)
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
    DiffPng(const std::string& path, const std::vector<std::string>& maps) : File(path, "write"), Path(path)
    {
        for (const std::string& map : maps) {
            struct stat source {};
            if (::stat(map.c_str(), &source) == 0 && File.Replaces(source))
                File.Fail("it is one of the maps being compared; nothing was written");
        }
    }
    FileReplacement File;
    std::string Path;
};

int RunDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options, bool forGit)
{
    std::optional<MapCellStream> old, now;
    std::optional<ChangedCellWalk> walk; // after the streams: it may hold streams over their files
    std::optional<DiffPng> png;
    std::optional<StreamedMapImage> image;
    Output out;
    CellCounts counts;
    bool headerDiffers = false, sameSize = false;
    try {
        old.emplace(oldPath);
        now.emplace(newPath);
        const MapHeader& a = old->Header();
        const MapHeader& b = now->Header();
        sameSize = a.Width == b.Width && a.Height == b.Height;
        if (options.Png) {
            png.emplace(*options.Png, std::vector<std::string>{oldPath, newPath});
            const int pitch = DefaultCellPixels(b.Width, b.Height);
            RequireMemory(ImageBytes(b.Width, b.Height, pitch),
                          "an image of " + std::to_string(b.Width * pitch) + " x " + std::to_string(b.Height * pitch)
                              + " pixels");
            image.emplace(b.Width, b.Height, pitch);
        }
        std::size_t headerCount = 0, textureCount = 0;
        for (const std::string& line : HeaderChanges(a, b, headerCount, textureCount))
            out.Line(TerminalText(line));
        headerDiffers = headerCount + textureCount > 0;
        if (forGit && !sameSize)
            out.Line("Cells: not compared, the sizes differ");
        counts = CompareCells(*old, *now, sameSize, options, image ? &*image : nullptr, out, walk);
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
        if (png) {
            WritePng(png->File.Fd(), png->Path, image->Image());
            png->File.Finish();
            out.Flush();
            Warn(png->File.Replace());
        }
    } catch (const NotEnoughMemory& error) {
        out.Flush();
        return Fail(FileRefused, "Cannot draw \"" + newPath + "\": " + error.what());
    } catch (const std::bad_alloc&) {
        out.Flush();
        return Fail(FileRefused, OutOfMemory("compare", oldPath));
    } catch (const std::exception& error) {
        out.Flush();
        return Fail(FileRefused, error.what());
    }
    out.Flush();
    bool endedEarly = false;
    // The streams that read the last cells know where each file ended.
    const MapCellStream* oldEnd = walk ? &walk->OldEnd() : &*old;
    const MapCellStream* newEnd = walk ? &walk->NewEnd() : &*now;
    for (const auto& [path, stream] : {std::pair{&oldPath, oldEnd}, std::pair{&newPath, newEnd}})
        if (stream->EndedEarly()) {
            WarnEarlyEnd(*path, stream->CellsRead(), stream->CellCount(), stream->PartialCell());
            endedEarly = true;
        }
    if (endedEarly)
        return EndedEarly;
    return headerDiffers || counts.Changed ? Findings : Success;
}

} // namespace

int CommandDiff(const DiffArguments& args)
{
    DiffOptions options;
    if (args.LimitGiven && !ParseCount(args.Limit, options.Limit))
        return UsageFailure("--limit needs a whole number of cells from 0");
    if (args.PngGiven) {
        if (args.Png.empty())
            return UsageFailure("--png needs a file name");
        options.Png = args.Png;
    }
    if (args.Positional.size() != 2)
        return UsageFailure("diff takes OLD and NEW");
    return RunDiff(args.Positional[0], args.Positional[1], options, false);
}

int CommandDiffGit(const DiffGitArguments& args)
{
    const std::vector<std::string>& git = args.Positional;
    if (git.size() != 7 && git.size() != 9)
        return UsageFailure("diff-git takes the seven (or nine) arguments git gives an external diff driver");
    const std::string& path = git[0];
    const std::string& oldFile = git[1];
    const std::string& newFile = git[4];
    const std::string newPath = git.size() == 9 ? git[7] : path;
    PrintLine(stdout, "tlvtool diff a/" + path + " b/" + newPath);
    // git passes /dev/null for the side of a map that was added or deleted.
    const bool added = oldFile == "/dev/null", deleted = newFile == "/dev/null";
    if (added || deleted) {
        try {
            const MapCellStream map(added ? newFile : oldFile);
            const MapHeader& header = map.Header();
            PrintLine(stdout, std::string(added ? "Added map: " : "Deleted map: ") + header.Name + ", "
                                  + std::to_string(header.Width) + " x " + std::to_string(header.Height));
        } catch (const std::exception& error) {
            return Fail(FileRefused, error.what());
        }
        return Success;
    }
    // git stops at a driver that exits with anything but 0: differences and
    // early ends are in the text, only a refused map stops it.
    const int status = RunDiff(oldFile, newFile, DiffOptions{}, true);
    return status == FileRefused ? status : Success;
}

} // namespace talvor
