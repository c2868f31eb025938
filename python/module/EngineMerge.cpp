// merge: the three-way merge tlvtool merge runs, into a new Map or, as
// tlvtool writes it, into a file.
#include "EngineCalls.h"

#include "EngineSource.h"
#include "PythonMap.h"
#include "JsonValues.h"
#include "Texts.h"

#include "maprecords/ConflictRecord.h"
#include "mapfile/EarlyEnd.h"

#include "mapedit/MapMerge.h"
#include "mapedit/MergeTarget.h"
#include "safefile/FileReplacement.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace talvor::python {

namespace {

// The merged map made into a grid, as a load would make it.
class GridTarget : public MergeTarget {
public:
    // Has to run before any cells come, since Place writes into the grid made here. The count of
    // cells read is set ahead of them; if the merge then throws, the exception leaves Merge and
    // the half-filled map is not returned.
    void Begin(const MapHeader& header) override
    {
        Made = std::make_shared<PythonMap>();
        Made->Name = header.Name;
        for (const std::string_view name : header.Textures)
            Made->Textures.emplace_back(name);
        Made->CaptureTheFlag = header.CaptureTheFlag;
        Made->Tiles = TileGrid::CreateZeroed(header.Width, header.Height);
        Made->CellsRead = Made->Tiles.CellCount();
    }
    // The source bytes and their positions are ignored, because a grid stores cells and not file
    // text.
    void Shared(std::uint64_t first, std::span<const TTile> cells, const MapBytes&, std::uint64_t,
                std::uint64_t) override
    {
        Place(first, cells);
    }
    void Cells(std::uint64_t first, std::span<const TTile> cells, const std::vector<bool>&) override
    {
        Place(first, cells);
    }
    void End() override {}
    // Empty until Begin runs, and it stays empty when the merge goes to a file.
    MapHandle Made;

private:
    // The index counts from the grid's first cell, and the batch must end within the grid: 10
    // cells with first = 30 fill cells 30 to 39.
    void Place(std::uint64_t first, std::span<const TTile> cells)
    {
        std::copy(cells.begin(), cells.end(), Made->Tiles.Data() + first);
    }
};

py::tuple Merge(const py::object& base, const py::object& ours, const py::object& theirs, bool preferTheirs,
                const std::optional<std::pair<std::int64_t, std::int64_t>>& offset,
                const std::optional<std::string>& output)
{
    MergeOptions options;
    options.PreferTheirs = preferTheirs;
    if (offset) {
        // Tested at 64 bits with both ends allowed, so the casts to 32 bits below lose nothing.
        const auto within = [](std::int64_t d) { return d >= -MostMergeOffset && d <= MostMergeOffset; };
        if (!within(offset->first) || !within(offset->second))
            throw py::value_error("the offset takes two whole numbers from -" + std::to_string(MostMergeOffset)
                                  + " to " + std::to_string(MostMergeOffset));
        options.Offset = CellOffset{static_cast<std::int32_t>(offset->first), static_cast<std::int32_t>(offset->second)};
    }
    // Built while the lock is held, as they start from Python objects.
    EngineSource baseSource(base), oursSource(ours), theirsSource(theirs);
    // Conflicts wait here as JSON, because Python objects may not be made while the lock is
    // released; ordered_json keeps the keys in the order they were added.
    std::vector<nlohmann::ordered_json> conflicts;
    std::vector<std::string> notes;
    GridTarget grid;
    {
        py::gil_scoped_release unlocked;
        const MergeSources sources{{baseSource.Bytes(), baseSource.Name()},
                                   {oursSource.Bytes(), oursSource.Name()},
                                   {theirsSource.Bytes(), theirsSource.Name()}};
        const MergeListener listener = [&](const MergeConflict& conflict) { conflicts.push_back(ConflictRecord(conflict)); };
        try {
            if (output) {
                // As tlvtool merge writes OUT: streamed through a temporary
                // file renamed over it once whole.
                FileReplacement file(*output, "write");
                FdSink sink(file.Fd(), *output, FdSink::Writeback::AsWritten);
                MapFileTarget map(sink);
                // If this throws, Finish and Replace are not reached, so the file at the output
                // path is not replaced.
                MergeMaps(sources, options, map, listener);
                file.Finish();
                // Only a merge into a file brings notes; one into a grid returns an empty list.
                notes = file.Replace();
            } else {
                MergeMaps(sources, options, grid, listener);
            }
        } catch (const OffsetWithoutResize& error) {
            // The engine's exception becomes a ValueError that names the common size, so the
            // script can see why its offset had no use.
            throw py::value_error("the offset is for a merge in which a side resized the map; all three maps are "
                                  + std::to_string(error.Width) + " x " + std::to_string(error.Height)
                                  + ", so it was not used and nothing was written");
        }
    }
    // Reached only after a complete merge, with the lock back. The script gets None when the
    // result went to a file, and otherwise the Map, which shares ownership with the target.
    const py::object merged = output ? py::object(py::none()) : py::cast(grid.Made);
    py::list records;
    for (const nlohmann::ordered_json& conflict : conflicts)
        records.append(PythonValue(conflict));
    return py::make_tuple(merged, records, TextList(notes));
}

} // namespace

// The argument named out picks the target: None merges into a new Map, a path into that file.
void BindEngineMerge(py::module_& module)
{
    module.def("_merge", &Merge, py::arg("base"), py::arg("ours"), py::arg("theirs"), py::arg("prefer_theirs"),
               py::arg("offset"), py::arg("out"));
}

} // namespace talvor::python
