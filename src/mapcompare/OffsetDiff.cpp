#include "mapcompare/OffsetDiff.h"

#include "mapcompare/CellCompare.h"

namespace talvor {

OffsetComparison CompareThroughOffset(const TileGrid& old, MapCellStream& now, const std::optional<CellOffset>& offset,
                                      const OffsetCellVisit& visit)
{
    const auto height = static_cast<std::uint64_t>(now.Header().Height);
    OffsetComparison found;
    std::uint64_t index = 0;
    for (std::span<const TTile> cells; !(cells = now.Next()).empty();) {
        for (const TTile& cell : cells) {
            const auto x = static_cast<std::int32_t>(index / height);
            const auto y = static_cast<std::int32_t>(index % height);
            ++index;
            const TTile* was = nullptr;
            bool changed = false;
            // In 64 bits: a given offset may be any 32-bit number.
            const std::int64_t oldX = offset ? std::int64_t{x} - offset->Dx : -1;
            const std::int64_t oldY = offset ? std::int64_t{y} - offset->Dy : -1;
            if (offset && old.Contains(oldX, oldY)) {
                ++found.Cells;
                was = &old.At(static_cast<std::int32_t>(oldX), static_cast<std::int32_t>(oldY));
                changed = !SameCell(*was, cell);
                found.Changed += changed;
            }
            visit(x, y, cell, was, changed);
        }
    }
    if (offset) {
        found.OnlyNew = now.CellCount() - found.Cells;
        found.OnlyOld = old.CellCount() - found.Cells;
    }
    return found;
}

} // namespace talvor
