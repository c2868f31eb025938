#pragma once

// A large cell list read by two threads.

#include "CellParser.h"
#include "mapfile/MapReadOptions.h"

#include <chrono>
#include <cstdint>

namespace talvor {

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
