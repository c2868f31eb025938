#pragma once

// Two maps compared through an offset: OLD placed inside NEW (or NEW inside
// OLD) where a resize put it, or where the user says it lies.

#include "mapfile/MapCellStream.h"
#include "mapcompare/ResizeAlignment.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace talvor {

// What the comparison found.
struct OffsetComparison {
    std::uint64_t Cells = 0;   // cells both maps hold
    std::uint64_t Changed = 0; // of those, the ones that differ
    std::uint64_t OnlyOld = 0; // cells only one map holds
    std::uint64_t OnlyNew = 0;
};

// Hears each of NEW's cells in file order, with OLD's cell at its place
// (nothing where OLD holds none, or without an offset) and whether the two
// differ.
using OffsetCellVisit = std::function<void(std::int32_t x, std::int32_t y, const TTile& now, const TTile* was,
                                           bool changed)>;

// Compares OLD with NEW as both stream, NEW's cell (x, y) holding OLD's
// (x - Dx, y - Dy): OLD is read a column at a time as NEW's columns come to
// it, so only one of its columns is held. Without an offset NEW is only
// read through, and nothing is compared. OLD is read as far as NEW needs
// it: a file to be refused must have been read through before.
OffsetComparison CompareThroughOffset(MapCellStream& old, MapCellStream& now, const std::optional<CellOffset>& offset,
                                      const OffsetCellVisit& visit);

} // namespace talvor
