#pragma once

// A merge's conflicts in words, as merge and merge-git print them.

#include "mapedit/MergeConflict.h"

#include <cstdint>
#include <string>

namespace talvor {

// "X,Y": a place as the conflicts give it.
std::string PlaceText(std::int32_t x, std::int32_t y);

// Where the conflict lies: "X,Y", "X,Y (was X,Y)" for a cell a resize moved,
// or empty for the header and the whole map.
std::string ConflictPlace(const MergeConflict& conflict);

// "conflict: ours CELL, theirs CELL, base CELL" (each cell in words, in its
// own map's texture names), "conflict: name: ...", "conflict: texture P:
// ...", "conflict: size: ...", and so on.
std::string ConflictText(const MergeConflict& conflict);

} // namespace talvor
