/*
 * Walks NEW's cells in file order and pairs each with OLD's cell at its place through the offset,
 * counting shared and changed cells as it goes. OLD's columns are pulled in on demand, which works
 * because NEW's x, and so the OLD column asked for, never goes down.
 */
#include "mapcompare/OffsetDiff.h"

#include "mapcompare/CellCompare.h"

#include <algorithm>
#include <vector>

namespace talvor {

namespace {

// OLD's cells, column by column in file order, one column held.
class OldColumns {
public:
    explicit OldColumns(MapCellStream& old)
        : Old(old), Height(old.Header().Height), Column(static_cast<std::size_t>(Height))
    {
    }

    // Column `x` of OLD, read up to it (the columns before it passed by).
    const std::vector<TTile>& At(std::int64_t x)
    {
        // Held starts at -1, so the first call reads at least column 0. Asking for a column before
        // the held one would return the held one, so `x` must not decrease between calls.
        while (Held < x) {
            for (std::size_t at = 0; at < Column.size();) {
                // A column may arrive in several pieces; asking only for what it still lacks keeps
                // the next column's cells in the stream.
                const std::span<const TTile> cells = Old.Next(Column.size() - at);
                std::copy(cells.begin(), cells.end(), Column.begin() + static_cast<std::ptrdiff_t>(at));
                at += cells.size();
            }
            ++Held;
        }
        return Column;
    }

private:
    MapCellStream& Old;
    // Declared before Column, whose size is computed from it.
    std::int32_t Height;
    std::vector<TTile> Column;
    std::int64_t Held = -1; // the column in `Column`
};

} // namespace

OffsetComparison CompareThroughOffset(MapCellStream& old, MapCellStream& now, const std::optional<CellOffset>& offset,
                                      const OffsetCellVisit& visit)
{
    const auto height = static_cast<std::uint64_t>(now.Header().Height);
    const std::int32_t oldWidth = old.Header().Width, oldHeight = old.Header().Height;
    OldColumns columns(old);
    OffsetComparison found;
    std::uint64_t index = 0;
    for (std::span<const TTile> cells; !(cells = now.Next()).empty();) {
        for (const TTile& cell : cells) {
            // With height 5, index 13 is x 2, y 3.
            const auto x = static_cast<std::int32_t>(index / height);
            const auto y = static_cast<std::int32_t>(index % height);
            ++index;
            const TTile* was = nullptr;
            bool changed = false;
            // In 64 bits: a given offset may be any 32-bit number.
            const std::int64_t oldX = offset ? std::int64_t{x} - offset->Dx : -1;
            const std::int64_t oldY = offset ? std::int64_t{y} - offset->Dy : -1;
            // With offset 3,-2, NEW's 5,1 is OLD's 2,3, while NEW's 2,1 falls at x -1 and has no
            // old cell.
            if (offset && oldX >= 0 && oldX < oldWidth && oldY >= 0 && oldY < oldHeight) {
                ++found.Cells;
                // Points into the held column, which a later At may overwrite, so a visitor must
                // copy a cell it wants to keep.
                was = &columns.At(oldX)[static_cast<std::size_t>(oldY)];
                changed = !SameCell(*was, cell);
                found.Changed += changed;
            }
            visit(x, y, cell, was, changed);
        }
    }
    // A 4 x 4 OLD at 1,1 in a 6 x 6 NEW shares 16 cells, leaving 20 only in NEW and 0 only in OLD.
    if (offset) {
        found.OnlyNew = now.CellCount() - found.Cells;
        found.OnlyOld = old.CellCount() - found.Cells;
    }
    return found;
}

} // namespace talvor
