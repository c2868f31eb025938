/*
 * Reduces a finished read or a cell stream to the same CellsEnd, from which the texts about a map
 * that ended early are worded.
 */
#include "mapfile/EarlyEnd.h"

namespace talvor {

CellsEnd EndOf(const MapReadResult& result)
{
    return {result.EarlyEnd, result.CellsRead, result.Map.Tiles.CellCount(), result.PartialCell};
}

CellsEnd EndOf(const MapCellStream& stream)
{
    return {stream.EndedEarly(), stream.CellsRead(), stream.CellCount(), stream.PartialCell()};
}

// Doesn't look at EarlyEnd, so the caller must check it first.
std::string EndedAfterText(const CellsEnd& end, PartialCellNote note)
{
    return "ended after " + std::to_string(end.CellsRead) + " of " + std::to_string(end.CellCount) + " cells"
        + (note == PartialCellNote::Said && end.PartialCell ? " (the next cell is incomplete)" : "");
}

std::string EarlyEndText(const std::string& path, const CellsEnd& end)
{
    // Empty text means the cells did not end early.
    if (!end.EarlyEnd)
        return {};
    return "\"" + path + "\" " + EndedAfterText(end, PartialCellNote::Said)
           + "; the missing cells have their reset contents";
}

} // namespace talvor
