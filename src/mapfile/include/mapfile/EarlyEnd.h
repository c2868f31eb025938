#pragma once

// Where a map file ended among its cells, as a value, and the one wording
// of it that every message builds on.

#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileTypes.h"

#include <cstdint>
#include <string>

namespace talvor {

struct CellsEnd {
    bool EarlyEnd = false;
    std::uint64_t CellsRead = 0; // complete cells the file holds
    std::uint64_t CellCount = 0; // cells the header declares
    bool PartialCell = false;    // the file ended inside the next cell's fields
};
CellsEnd EndOf(const MapReadResult& result);
CellsEnd EndOf(const MapCellStream& stream);

// Whether the wording says that the next cell is incomplete.
enum class PartialCellNote { Left, Said };

// "ended after N of M cells" (with PartialCellNote::Said and a partial cell,
// " (the next cell is incomplete)" after it).
std::string EndedAfterText(const CellsEnd& end, PartialCellNote note = PartialCellNote::Left);

// What to say of the file at `path` when it ended among its cells: ""PATH"
// ended after N of M cells; the missing cells have their reset contents"
// (empty when it did not).
std::string EarlyEndText(const std::string& path, const CellsEnd& end);

} // namespace talvor
