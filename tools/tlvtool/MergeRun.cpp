/*
 * Merges three maps into one output file, and on request draws the result as a PNG. RunMerge turns
 * a failure into an exit status, after flushing the conflict lines already found. Merge opens the
 * three maps, prepares the replacement files and hands MergeMaps one target that passes the merged
 * cells to the map writer and, when wanted, to an ImageTarget. Conflicts reach the report through
 * a callback as they are found. Both outputs are finished before either replaces its destination,
 * so a failure while writing leaves the old files in place.
 */
#include "MergeRun.h"

#include "mapview/DiffImage.h"
#include "EditorCommand.h"
#include "safefile/FileReplacement.h"
#include "maprecords/LineOutput.h"
#include "mapfile/MapInput.h"
#include "mapedit/MapMerge.h"
#include "maprecords/ConflictWords.h"
#include "mapview/PngWriter.h"
#include "maprecords/TerminalText.h"
#include "ToolSupport.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <vector>

namespace talvor {

namespace {

// The merged map drawn as it is written, its conflicts marked.
class ImageTarget : public MergeTarget {
public:
    // Must run before any cell arrives: it makes the image and sets the Height that Draw divides
    // by. The memory check comes first, so an image too big is refused before it is allocated.
    void Begin(const MapHeader& header) override
    {
        const int pitch = DefaultCellPixels(header.Width, header.Height);
        RequireImageMemory(header.Width, header.Height, pitch);
        Height = static_cast<std::uint64_t>(header.Height);
        Image.emplace(header.Width, header.Height, pitch);
    }
    // These cells come without conflict flags, so none is marked; the other arguments are of no
    // use to a drawing.
    void Shared(std::uint64_t first, std::span<const TTile> cells, const MapBytes&, std::uint64_t,
                std::uint64_t) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            Draw(first + i, cells[i], false);
    }
    // The flags run parallel to the cells: conflicts[i] belongs to cells[i], whose index in the
    // map is first + i.
    void Cells(std::uint64_t first, std::span<const TTile> cells, const std::vector<bool>& conflicts) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            Draw(first + i, cells[i], conflicts[i]);
    }
    void End() override {}
    // Valid only after Begin, as the image does not exist before it.
    const RgbImage& Pixels() const { return Image->Image(); }

private:
    // Cells are numbered down each column in turn. With a height of 20, index 47 is x = 47 / 20 =
    // 2 and y = 47 % 20 = 7.
    void Draw(std::uint64_t index, const TTile& cell, bool conflict)
    {
        Image->Cell(static_cast<std::int32_t>(index / Height), static_cast<std::int32_t>(index % Height), cell,
                    conflict);
    }
    std::uint64_t Height = 1;
    std::optional<StreamedMapImage> Image;
};

// What messages call a file: the name the user knows it by (git hands the
// driver temporary files), or its path.
const std::string& Known(const std::string& name, const std::string& path)
{
    return name.empty() ? path : name;
}

// Does the whole merge and returns 0 or the conflict status; refusals leave as exceptions for
// RunMerge to handle.
int Merge(const MergeRun& run, LineOutput& out)
{
    const std::string& shown = run.Shown.empty() ? run.Output : run.Shown;
    MapInput base(run.Base, run.BaseName), ours(run.Ours, run.OursName), theirs(run.Theirs, run.TheirsName);
    // The image's target first, so that a refused one costs no reading.
    std::optional<FileReplacement> png;
    if (run.Png) {
        png.emplace(*run.Png, "write");
        for (const MapInput* map : {&base, &ours, &theirs}) {
            // Compared by file identity and not by path, so another spelling of the same path is
            // caught too. An input without an identity is passed over.
            const std::optional<struct stat> source = map->Identity();
            if (source && png->Replaces(*source))
                png->Fail("it is one of the maps being merged; nothing was written");
        }
        // OUT is a destination of its own, so the image may not replace it either.
        struct stat output {};
        if (::stat(run.Output.c_str(), &output) == 0 && png->Replaces(output))
            png->Fail("it is one of the maps being merged; nothing was written");
    }
    // The three are opened (a pipe read whole) before OUT is.
    const MergeSources sources {{base.Bytes(), base.Name()}, {ours.Bytes(), ours.Name()},
                                {theirs.Bytes(), theirs.Name()}};
    // OUT may be OURS: the merged map goes to a replacement file, and OUT keeps its old content
    // until Replace.
    FileReplacement file(run.Output, "write", shown);
    // Checked here too: an OUT that does not exist yet has nothing to stat.
    if (png && png->SameTarget(file))
        png->Fail("it is where the merged map is written; nothing was written");
    FdSink sink(file.Fd(), shown, FdSink::Writeback::AsWritten);
    MapFileTarget map(sink);
    ImageTarget image;
    // The map writer always takes part; the image joins only with a PNG asked for, and so costs no
    // memory otherwise.
    std::vector<MergeTarget*> targets = {&map};
    if (png)
        targets.push_back(&image);
    TargetsOf target(targets);
    MergeOptions options;
    options.PreferTheirs = run.PreferTheirs;
    options.Offset = run.Offset;
    std::optional<MergePlace> firstCell; // of the conflicts in cells
    const MergeCounts counts = MergeMaps(sources, options, target,
                                         [&](const MergeConflict& conflict) {
                                             // Conflicts of other kinds have no cell to open in
                                             // the editor, so they do not count here.
                                             if (conflict.What == MergeConflict::Kind::Cell && !firstCell)
                                                 firstCell = conflict.Place;
                                             // Empty for a conflict that has no place: the line
                                             // then starts "OUT: " where a cell's starts like
                                             // "OUT:3,7: ".
                                             const std::string where = ConflictPlace(conflict);
                                             out.Line(TerminalText(shown + (where.empty() ? ": " : ":" + where + ": ")
                                                                   + ConflictText(conflict)));
                                         });
    // The order matters: the map is completed, then the image, and only then are the two put in
    // place. An error in WritePng therefore leaves OUT unreplaced.
    file.Finish();
    if (png) {
        WritePng(png->Fd(), *run.Png, image.Pixels());
        png->Finish();
    }
    Warn(file.Replace());
    if (png)
        Warn(png->Replace());
    std::string summary = shown + ": merged: " + Counted(counts.Ours, "cell") + " from ours, " + std::to_string(counts.Theirs)
        + " from theirs, " + std::to_string(counts.Alike) + " changed alike on both sides; ";
    // Two conflicts with the default side read "2 conflicts, ours kept"; none reads "no
    // conflicts".
    summary += counts.Conflicts == 0 ? std::string("no conflicts")
                                     : std::to_string(counts.Conflicts) + (counts.Conflicts == 1 ? " conflict" : " conflicts")
                                           + (run.PreferTheirs ? ", theirs kept" : ", ours kept");
    out.Line(TerminalText(summary));
    // Left out when the output goes to a file or a pipe, so that scripts get only the report.
    if (firstCell && ReadOnTerminal(stdout))
        out.Line(EditorCommandLine(shown, firstCell->X, firstCell->Y, "conflict"));
    // Conflicts give their own status although the merged map has been written in full.
    return counts.Conflicts == 0 ? int{Success} : int{MergeConflicts};
}

} // namespace

int RunMerge(const MergeRun& run)
{
    LineOutput out(WriteToStandardOutput); // what was found before a refusal is still shown
    // The name given here is what a refusal calls the map: the shown name if there is one, else
    // the output path.
    const int status = RefuseOnFailure({"merge", Known(run.Shown, run.Output), MapFileTarget::MemoryBytes()}, [&] {
        try {
            return Merge(run, out);
        } catch (const OffsetWithoutResize& error) {
            // Flushed before the exception goes on, so the conflict lines appear ahead of the
            // refusal's message.
            out.Flush();
            // Thrown anew to name the offset as the user gave it, by option or environment
            // variable, which MergeMaps is not told.
            throw std::runtime_error(run.OffsetGivenBy + " is for a merge in which a side resized the map; all three "
                                     "maps are " + std::to_string(error.Width) + " x " + std::to_string(error.Height)
                                     + ", so it was not used and nothing was written");
        } catch (...) {
            out.Flush();
            throw;
        }
    });
    return status;
}

} // namespace talvor
