#pragma once

// Each of two map files read alone, a cell at a time: what reading them side
// by side (MapCellPair, ChangedCellWalk) must give. Shared by the tests and
// the fuzzer, so it depends on the map file library only.
#include "mapfile/MapCellStream.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvor::test {

// Every cell before a refused one, the refusal, and where the file ended.
struct ReadAlone {
    std::vector<TTile> Cells;
    std::string Error;
    std::uint64_t BadCell = MapFileError::NoOffset;
    bool Ended = false;
    std::uint64_t Read = 0;
    bool Partial = false;

    bool SameEnd(const MapCellStream& stream) const
    {
        return stream.EndedEarly() == Ended && stream.CellsRead() == Read && stream.PartialCell() == Partial;
    }
};

// Nothing for a header refused before any cell, or a map of more cells
// than `maxCells`.
inline std::optional<ReadAlone> ReadAloneFrom(const MapBytes& bytes, const std::string& path,
                                              std::uint64_t maxCells = ~std::uint64_t{0})
{
    std::optional<MapCellStream> stream;
    try {
        stream.emplace(bytes, path);
    } catch (const MapFileError&) {
        return std::nullopt;
    }
    if (stream->CellCount() > maxCells)
        return std::nullopt;
    ReadAlone alone;
    try {
        for (std::span<const TTile> cells; !(cells = stream->Next(1)).empty();)
            alone.Cells.push_back(cells[0]);
    } catch (const MapFileError& error) {
        alone.Error = error.what();
        alone.BadCell = error.CellIndex;
    }
    alone.Ended = stream->EndedEarly();
    alone.Read = stream->CellsRead();
    alone.Partial = stream->PartialCell();
    return alone;
}

// What reading maps side by side must give: every cell up to the first bad
// one, and that cell's refusal (the first map's in `maps` when several go
// bad there).
struct SideBySide {
    std::uint64_t Cells;
    std::string Error;
};

inline SideBySide ExpectSideBySide(std::initializer_list<const ReadAlone*> maps)
{
    const ReadAlone* bad = nullptr;
    for (const ReadAlone* map : maps)
        if (!map->Error.empty() && (!bad || map->BadCell < bad->BadCell))
            bad = map;
    if (!bad)
        return {(*maps.begin())->Cells.size(), {}};
    return {bad->BadCell, bad->Error};
}

// Two maps read as MapCellPair reads them: NEW's refusal first.
inline SideBySide ExpectSideBySide(const ReadAlone& old, const ReadAlone& now)
{
    return ExpectSideBySide({&now, &old});
}

} // namespace talvor::test
