#pragma once

#include "MapCellStream.h"

#include <cstdint>
#include <exception>
#include <span>

namespace talvor {

// Of two failures in reading two maps (either may be empty), the one to
// report: the first bad cell's in file order, NEW's at the same cell or when
// neither names a cell.
std::exception_ptr FirstRefusal(const std::exception_ptr& oldFailure, const std::exception_ptr& newFailure);

// The cell a failure names (MapFileError::CellIndex), or NoOffset.
std::uint64_t RefusedCell(const std::exception_ptr& failure);

// Two maps of the same size read side by side, cell by cell, for comparing
// them. Where the two files hold the same bytes, the cells are parsed once,
// from NEW, and given as one batch marked Same; elsewhere each file's cells
// are parsed on their own (the two on two threads when the run is long).
// Every cell reads exactly as each stream alone reads it. When a file is
// refused, the error is the one of the first bad cell in file order (NEW's
// when both go bad at the same cell); the cells before it have been given.
class MapCellPair {
public:
    struct Batch {
        std::uint64_t First = 0; // index of the batch's first cell
        std::span<const TTile> Old, New;
        bool Same = false; // the files hold the same bytes for these cells
        bool Empty() const { return New.empty(); }
    };
    // How far ahead the byte comparison looks and when it pays; tests make
    // the thresholds small to reach every path on small files.
    struct Tuning {
        std::size_t MinCommonBytes = 4096; // shorter runs of equal bytes are parsed twice
        std::size_t Margin = 128;          // a cell starting this close to a difference is left to both
        std::size_t FirstSlowCells = 64;   // cells parsed twice after a difference; doubles while they differ
        std::size_t ThreadedCells = 4096;  // from this many, the two files are parsed on two threads
    };

    // Both streams stand at the same cell of maps of the same size.
    MapCellPair(MapCellStream& old, MapCellStream& now, const Tuning& tuning);
    MapCellPair(MapCellStream& old, MapCellStream& now) : MapCellPair(old, now, Tuning {}) {}

    // The next cells of both maps, valid until the next call; empty after
    // the last. Throws MapFileError.
    Batch Next();
    // Gives no cell from `end` on (at most the map's cell count).
    void SetEnd(std::uint64_t end) { End = end; }
    std::uint64_t Position() const { return New.Position(); }

private:
    std::size_t EqualBytesAhead();
    Batch NextEqual();
    Batch NextOfBoth(std::size_t most);
    Batch GiveWaiting();
    Batch GiveBefore(std::uint64_t first, std::uint64_t badCell, std::exception_ptr failure, const TTile* olds,
                     const TTile* news);

    MapCellStream& Old;
    MapCellStream& New;
    Tuning Tune;
    std::size_t SlowCells;
    std::uint64_t End;
    // Cells NEW has read into its batch from WaitingAt on, which OLD is
    // still to read: they ran past the equal bytes.
    std::size_t WaitingAt = 0;
    std::size_t WaitingCount = 0;
    // A refusal found past the cells given so far, thrown at the next call.
    std::exception_ptr Failure;
};

} // namespace talvor
