#pragma once

// Cells compared as the map file stores them.

#include "mapdata/TTile.h"

namespace talvor {

// Whether the file stores the same cell for `a` and `b`.
bool SameCell(const TTile& a, const TTile& b);

} // namespace talvor
