#include "mapcompare/MapComparison.h"

#include "mapcompare/OffsetDiff.h"
#include "mapfile/ChangedCells.h"
#include "mapfile/MapCellPair.h"

#include <optional>

namespace talvor {

void MapComparisonListener::NewCell(std::int32_t, std::int32_t, const TTile&, bool)
{
}

namespace {

// Reads two maps of the same size to their ends, comparing their cells.
void CompareSideBySide(MapCellStream& old, MapCellStream& now, const MapComparisonOptions& options,
                       MapComparisonListener& listener, DiffCounts& counts)
{
    const auto height = static_cast<std::uint64_t>(now.Header().Height);
    counts.Compared = true;
    counts.Cells = now.CellCount();
    if (!options.EveryCell) {
        // Only the changed cells matter: two threads share the maps.
        ChangedCellOptions walkOptions;
        walkOptions.Listed = options.Listed;
        ChangedCellWalk walk(old, now, walkOptions);
        counts.Changed = walk.Run([&](const CellChange& change) {
            ++counts.Listed;
            listener.Cell(static_cast<std::int32_t>(change.Index / height),
                          static_cast<std::int32_t>(change.Index % height), change.Old, change.New);
        });
        counts.OldEnd = EndOf(walk.OldEnd());
        counts.NewEnd = EndOf(walk.NewEnd());
        return;
    }
    // Every cell is heard: NEW's cells come batch by batch, with OLD's.
    MapCellPair pair(old, now);
    for (MapCellPair::Batch batch; !(batch = pair.Next()).Empty();) {
        auto x = static_cast<std::int32_t>(batch.First / height);
        auto y = static_cast<std::int32_t>(batch.First % height);
        for (std::size_t i = 0; i < batch.New.size(); ++i) {
            const bool changed = !batch.Same && !(batch.Old[i] == batch.New[i]);
            if (changed && counts.Changed++ < options.Listed) {
                ++counts.Listed;
                listener.Cell(x, y, batch.Old[i], batch.New[i]);
            }
            listener.NewCell(x, y, batch.New[i], changed);
            if (++y == static_cast<std::int32_t>(height)) {
                y = 0;
                ++x;
            }
        }
    }
    counts.OldEnd = EndOf(old);
    counts.NewEnd = EndOf(now);
}

// Compares maps of different sizes (or of one size, through a given offset)
// where the resize put OLD.
void CompareThroughAlignment(MapCellStream& old, MapCellStream& now, const HeaderDiff& header,
                             const MapComparisonOptions& options, MapComparisonListener& listener,
                             DiffCounts& counts)
{
    // OLD and NEW are read through once to find where the resize put OLD,
    // unless that is given; then both are read again, side by side a column
    // at a time, to compare.
    DiffAlignment alignment{options.Offset, {}, options.Offset.has_value()};
    if (!options.Offset) {
        // NEW read through a stream of its own: `now`, whose header the
        // header changes name, stays as it is for the comparison.
        MapCellStream aligning(now.Bytes(), now.Name());
        if (const std::optional<ResizeFit> fit = FindResizeOffset(old, aligning))
            alignment = {fit->Offset, fit->Anchors, false};
    }
    // OLD has been read through once (by the search, or here), so that a
    // refused OLD is said before anything is heard; then it is read again
    // beside NEW, a column at a time.
    if (options.Offset)
        while (!old.Next().empty()) {
        }
    counts.OldEnd = EndOf(old);
    MapCellStream oldAgain(old.Bytes(), old.Name());
    listener.Headers(old.Header(), now.Header(), header, &alignment);
    counts.Aligned = true;
    counts.Compared = alignment.Offset.has_value();
    const OffsetComparison found = CompareThroughOffset(
        oldAgain, now, alignment.Offset,
        [&](std::int32_t x, std::int32_t y, const TTile& cell, const TTile* was, bool changed) {
            if (changed && counts.Listed < options.Listed) {
                ++counts.Listed;
                listener.Cell(x, y, *was, cell);
            }
            if (options.EveryCell)
                listener.NewCell(x, y, cell, changed);
        });
    counts.Cells = found.Cells;
    counts.Changed = found.Changed;
    counts.OnlyOld = found.OnlyOld;
    counts.OnlyNew = found.OnlyNew;
    counts.NewEnd = EndOf(now);
}

} // namespace

DiffCounts CompareMapStreams(MapCellStream& old, MapCellStream& now, const MapComparisonOptions& options,
                             MapComparisonListener& listener)
{
    const MapHeader& a = old.Header();
    const MapHeader& b = now.Header();
    const HeaderDiff header = CompareHeaders(a, b);
    DiffCounts counts;
    counts.Header = header.HeaderCount();
    counts.Textures = header.Textures.size();
    const bool sameSize = a.Width == b.Width && a.Height == b.Height;
    if (sameSize && (!options.Offset || *options.Offset == CellOffset{})) {
        listener.Headers(a, b, header, nullptr);
        CompareSideBySide(old, now, options, listener, counts);
    } else {
        CompareThroughAlignment(old, now, header, options, listener, counts);
    }
    return counts;
}

} // namespace talvor
