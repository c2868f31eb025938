/*
 * Reads the new map's stream once, carries each cell's place back through the offset into the old
 * grid, and compares the two where the old map has such a place. Cells that differ go to the
 * output up to the limit, and the streamed cells go to the image if there is one. The counts of
 * cells held by one map alone are worked out only after the stream has ended.
 */
#include "OffsetDiff.h"

#include "CellMerge.h"

namespace talvor {

void CompareThroughOffset(const TileGrid& old, MapCellStream& now, const std::optional<CellOffset>& offset,
                          std::uint64_t limit, StreamedMapImage* image, DiffOutput& out, DiffCounts& counts)
{
    const auto height = static_cast<std::uint64_t>(now.Header().Height);
    counts.Aligned = true;
    counts.Compared = offset.has_value();
    std::uint64_t index = 0;
    for (std::span<const TTile> cells; !(cells = now.Next()).empty();) {
        for (const TTile& cell : cells) {
            // Cells come column by column: at height 5, index 7 is x 1, y 2.
            const auto x = static_cast<std::int32_t>(index / height);
            const auto y = static_cast<std::int32_t>(index % height);
            ++index;
            bool changed = false;
            // In 64 bits: a given offset may be any 32-bit number.
            const std::int64_t oldX = offset ? std::int64_t{x} - offset->Dx : -1;
            const std::int64_t oldY = offset ? std::int64_t{y} - offset->Dy : -1;
            if (offset && old.Contains(oldX, oldY)) {
                ++counts.Cells;
                const TTile& was = old.At(static_cast<std::int32_t>(oldX), static_cast<std::int32_t>(oldY));
                changed = !SameCell(was, cell);
                // Changed goes on counting past the limit, while Listed stops at it.
                if (changed && counts.Changed++ < limit) {
                    ++counts.Listed;
                    out.Cell(x, y, was, cell);
                }
            }
            if (image)
                image->Cell(x, y, cell, changed);
        }
    }
    if (offset) {
        // Right only if counts.Cells was 0 on entry, as the loop adds to it.
        counts.OnlyNew = now.CellCount() - counts.Cells;
        counts.OnlyOld = old.CellCount() - counts.Cells;
    }
}

} // namespace talvor
