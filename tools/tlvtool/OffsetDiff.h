#pragma once

// diff of two maps through an offset: OLD placed inside NEW (or NEW inside
// OLD) where a resize put it, or where the user says it lies.

#include "DiffImage.h"
#include "DiffOutput.h"
#include "MapCellStream.h"
#include "ResizeAlignment.h"
#include "TileGrid.h"

#include <cstdint>
#include <optional>

namespace talvor {

// Compares OLD, held whole, with NEW as it streams, NEW's cell (x, y)
// holding OLD's (x - Dx, y - Dy): lists the cells both hold that differ, in
// NEW's file order and places (the first `limit` of them), and counts those
// only one of them holds. NEW's cells are drawn into `image` when there is
// one, the changed ones marked. Without an offset NEW is only read through
// (and drawn), and nothing is compared.
void CompareThroughOffset(const TileGrid& old, MapCellStream& now, const std::optional<CellOffset>& offset,
                          std::uint64_t limit, StreamedMapImage* image, DiffOutput& out, DiffCounts& counts);

} // namespace talvor
