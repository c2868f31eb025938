#pragma once

#include "MapFileTypes.h"
#include "MapReader.h"
#include "TokenReader.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace talvor {

// Everything before the cells.
struct MapHeader {
    std::string Name;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool CaptureTheFlag = false;
    TextureList Textures;
};

// Reads the header and the texture names; refuses (MapFileError) a file that
// ends before them, holds a token of the wrong form, or announces more
// texture names than the rest of it can hold.
MapHeader ReadMapHeader(TokenReader& reader);

inline constexpr std::uint64_t NoStopOffset = ~std::uint64_t{0};

struct CellRun {
    std::size_t Next = 0;     // index of the first cell not read completely
    bool EarlyEnd = false;    // the file ended before cell `limit`
    bool PartialCell = false; // ... inside the fields of cell `Next`
};

// Reads cells `first` up to `limit` into `grid`. Every cell read whole is
// written whole; a cell the file ends inside is written with reset contents
// in the fields it lacks. Cells not reached are not touched. Stops early,
// before reading a cell, when that cell's first token begins at or beyond
// `stopOffset`. A malformed field throws MapFileError naming the cell.
// `progress` is told the file offset now and then and may cancel.
CellRun ParseCells(TokenReader& reader, TileGrid& grid, std::size_t first, std::size_t limit,
                   std::uint64_t stopOffset, ProgressSink* progress, std::uint64_t totalBytes,
                   CellPaths paths = CellPaths::All);

// The same for a map of `width` x `height` read in pieces without a grid:
// `cells` holds cell `first` at cells[0], up to cell `limit`. The cells read
// are written whole (a cell the file ends inside of with its reset contents
// where the file lacks a field); the cells after an early end are not
// touched.
CellRun ParseCellRange(TokenReader& reader, TTile* cells, std::int32_t width, std::int32_t height, std::size_t first,
                       std::size_t limit, std::uint64_t stopOffset = NoStopOffset);

// The first cell, read before the grid is made, so that a file whose cells
// do not parse is refused without making a grid for it.
struct FirstCell {
    TTile Tile;  // its contents (reset contents where the file ends early)
    CellRun Run; // Next is 1 when the cell was read whole
};
FirstCell ReadFirstCell(TokenReader& reader, const MapHeader& header, CellPaths paths = CellPaths::All);

// Puts the first cell into the grid made for the header.
void StoreFirstCell(TileGrid& grid, const FirstCell& first);

// Where a second thread would start reading cells: the first token of the
// first line after the middle of the cell list, and the cell that line
// holds if the file has one cell a line, as the editor writes it. The first
// cell is read before the split, so the split lies after it.
struct CellSplit {
    std::uint64_t Token = 0;
    std::uint64_t Index = 0;
    bool Usable(std::uint64_t cellCount, std::uint64_t fileSize) const
    {
        return Token < fileSize && Index > 1 && Index < cellCount;
    }
};
CellSplit PlanCellSplit(const MapBytes& file, std::uint64_t cellStart);
// The first token of the line that holds cell `index` if the file has one
// cell a line from `cellStart` (the first cell's first token) on: the first
// token after the index-th line end. The file's size when there is none.
std::uint64_t CellLineToken(const MapBytes& file, std::uint64_t cellStart, std::uint64_t index);

// Notes the moments of a read in MapReadOptions::Phases, when asked to.
class PhaseClock {
public:
    explicit PhaseClock(MapReadPhases* phases) : Phases(phases) {}
    void Mark(double MapReadPhases::*moment) const
    {
        if (Phases)
            Phases->*moment = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    }

private:
    MapReadPhases* Phases;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

// Reads the cells of `grid` after the first with two threads. This thread
// starts at once; the second plans the split (PlanCellSplit from
// `cellStart`, where the cell list begins) and then reads from it. The
// split is checked; where it does not hold, this thread reads on alone, so
// every file reads exactly as with one thread. `reader` stands after the
// first cell; cells not reached are left untouched.
CellRun ReadCellsInTwo(TokenReader& reader, const MapBytes& file, TileGrid& grid, std::uint64_t cellStart,
                       ProgressSink* progress, CellPaths paths, const PhaseClock& clock);

} // namespace talvor
