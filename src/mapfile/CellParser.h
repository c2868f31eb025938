#pragma once

// Reads cells from the token stream into a grid or a buffer, by the
// careful token-by-token path or the fast ones, which read every file the
// same.

#include "mapfile/MapFileTypes.h"
#include "mapfile/MapHeader.h"
#include "mapfile/MapReadOptions.h"
#include "TokenReader.h"

#include <cstdint>

namespace talvor {

inline constexpr std::uint64_t NoStopOffset = ~std::uint64_t{0};

inline constexpr std::size_t NoCell = ~std::size_t{0};

struct CellRun {
    std::size_t Next = 0;     // index of the first cell not read completely
    bool EarlyEnd = false;    // the file ended before cell `limit`
    bool PartialCell = false; // ... inside the fields of cell `Next`
    // The first cell read that does not stand alone on its line: its first
    // token does not begin the line, its fields run on into the next line,
    // or (the map's last cell) more tokens follow it on its line. That is
    // where a field missing or one too many shifts every later cell. The
    // offset is that of the token where it shows.
    std::size_t ShiftedCell = NoCell;
    std::uint64_t ShiftedOffset = 0;

    void NoteShift(std::size_t cell, std::uint64_t offset)
    {
        if (cell < ShiftedCell) {
            ShiftedCell = cell;
            ShiftedOffset = offset;
        }
    }
    // This run, read on from where `before` stopped, with the earlier shift.
    CellRun After(const CellRun& before) const
    {
        CellRun run = *this;
        run.NoteShift(before.ShiftedCell, before.ShiftedOffset);
        return run;
    }
    // Tells a refusal among the cells read after this run of its shift.
    void NoteIn(MapFileError& error) const
    {
        if (ShiftedCell != NoCell)
            error.NoteShift(ShiftedCell, ShiftedOffset);
    }
};

// The run that `read` (a call returning the CellRun of the cells after
// `before`) reads on from `before`, with the earlier shift; a refusal it
// throws is told of that shift too, so that its message can name the line.
template <typename Read>
CellRun ReadOn(const CellRun& before, Read&& read)
{
    try {
        return read().After(before);
    } catch (MapFileError& error) {
        before.NoteIn(error);
        throw;
    }
}

// Reads cells `first` up to `limit` into `grid`. Every cell read whole is
// written whole; a cell the file ends inside is written with reset contents
// in the fields it lacks. Cells not reached are not touched. Stops early,
// before reading a cell, when that cell's first token begins at or beyond
// `stopOffset`. A malformed field throws MapFileError naming the cell.
// Notes the first cell that does not stand alone on its line; the reader
// tells whether the first one begins a line.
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

} // namespace talvor
