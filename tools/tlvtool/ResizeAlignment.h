#pragma once

// Where a resize put the old map in the new one, found from the two maps:
// the offset of one of the nine anchors `resize` places by, under which the
// new map agrees with the old on the cells both hold. merge moves the other
// side's changes by it, and diff compares maps of different sizes through it.

#include "MapCellStream.h"
#include "TileGrid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

// NEW's cell (x + Dx, y + Dy) is OLD's cell (x, y).
struct CellOffset {
    std::int32_t Dx = 0;
    std::int32_t Dy = 0;
    friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

// One offset an anchor gives, and how the maps agree under it.
struct AnchorFit {
    CellOffset Offset;
    std::string Anchors;        // the anchors that give it: "center", "n, center or s"
    std::uint64_t Compared = 0; // cells both hold, NEW's outer ring aside
    std::uint64_t Differing = 0;
};

struct ResizeAlignment {
    std::vector<AnchorFit> Fits; // each distinct offset, best first
    // The offset that fits clearly: the best, with both maps holding cells
    // in common under it and under every other offset, where each other
    // makes more than twice as many of them differ, and at least
    // `moreCells` cells more than best's rate gives it. Nothing when none
    // does.
    std::optional<AnchorFit> Found(std::uint64_t moreCells = 0) const;
};

// The distinct offsets of the nine anchors for a map of `oldWidth` x
// `oldHeight` resized to `newWidth` x `newHeight`, as `resize` computes them.
std::vector<AnchorFit> AnchorOffsets(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                                     std::int32_t newHeight);

// Compares the resized map, read from `resized` to its end, with `old`
// under each anchor's offset. NEW's outer ring is left aside: `resize
// --ring` makes it walls whatever lay there.
ResizeAlignment FindResizeOffset(const TileGrid& old, MapCellStream& resized);

// "3,-2": an offset as the messages give it.
std::string OffsetText(const CellOffset& offset);

} // namespace talvor
