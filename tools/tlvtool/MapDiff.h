#pragma once

#include "CellFields.h"
#include "MapHeader.h"
#include "TTile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvor {

// One stored field of a cell that two maps hold differently.
struct FieldChange {
    const char* Field = ""; // its name in the cell-field tables: Wall, Top, North, ..., Burst
    std::int32_t Old = 0;
    std::int32_t New = 0;
};
using CellChanges = std::array<FieldChange, StoredFieldCount>;

// The fields the file stores in which `a` and `b` differ, in the order of a
// wall line then a floor line; returns how many it put in `out`. A cell
// that changed kind lists the fields of both kinds that differ (the reader
// gives the fields of the other kind as 0). Team is shown as 1 or 2.
std::size_t ChangedFields(const TTile& a, const TTile& b, CellChanges& out);

// "x,y: Field old -> new, Field old -> new"
std::string CellChangeLine(std::int32_t x, std::int32_t y, const CellChanges& changes, std::size_t count);

// What differs before the cells, one line each, unescaped: the name, the
// size, capture-the-flag, then the texture list by position (added,
// removed, renamed). Sets `headerCount` and `textureCount`.
std::vector<std::string> HeaderChanges(const MapHeader& a, const MapHeader& b, std::size_t& headerCount,
                                       std::size_t& textureCount);

} // namespace talvor
