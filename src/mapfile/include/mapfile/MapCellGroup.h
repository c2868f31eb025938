#pragma once

#include "mapfile/MapCellStream.h"

#include <array>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>

namespace talvor {

// Of the failures in reading several maps side by side (any may be empty),
// the one to report: the first bad cell's in file order, and among those of
// the same cell (or of none) the first map's, in the order given.
std::exception_ptr FirstRefusal(std::initializer_list<std::exception_ptr> failures);

// The cell a failure names (MapFileError::CellIndex), or NoOffset.
std::uint64_t RefusedCell(const std::exception_ptr& failure);

// Two or three maps of the same size read side by side, cell by cell, for
// comparing or merging them. Where every file holds the same bytes, the
// cells are parsed once, from the first map, and given as one batch marked
// Same; elsewhere each file's cells are parsed on their own (on threads of
// their own when the run is long). Every cell reads exactly as each stream
// alone reads it. When a file is refused, the error is the one of the first
// bad cell in file order (the first map's when several go bad at the same
// cell); the cells before it have been given.
class MapCellGroup {
public:
    static constexpr std::size_t MostMaps = 3;

    struct Batch {
        std::uint64_t First = 0; // index of the batch's first cell
        // Each map's cells, in the order the maps were given.
        std::array<std::span<const TTile>, MostMaps> Cells;
        // The files hold the same bytes for these cells: from FirstByte (the
        // first cell's first token) to EndByte in the first map's file, which
        // may end with white space after the last cell's last token.
        bool Same = false;
        std::uint64_t FirstByte = 0;
        std::uint64_t EndByte = 0;
        bool Empty() const { return Cells[0].empty(); }
    };
    // How far ahead the byte comparison looks and when it pays; tests make
    // the thresholds small to reach every path on small files.
    struct Tuning {
        std::size_t MinCommonBytes = 4096; // shorter runs of equal bytes are parsed by each
        std::size_t Margin = 128;          // a cell starting this close to a difference is left to each
        std::size_t FirstSlowCells = 64;   // cells parsed by each after a difference; doubles while they differ
        std::size_t ThreadedCells = 4096;  // from this many, the files are parsed on threads of their own
    };

    // The streams stand at the same cell of maps of the same size.
    MapCellGroup(std::initializer_list<MapCellStream*> maps, const Tuning& tuning);

    // The next cells of every map, valid until the next call; empty after
    // the last. Throws MapFileError.
    Batch Next();
    // Gives no cell from `end` on (at most the maps' cell count).
    void SetEnd(std::uint64_t end) { End = end; }
    std::uint64_t Position() const { return Lead().Position(); }

private:
    MapCellStream& Lead() const { return *Maps[0]; }
    bool AnyEnded() const;
    void DeliveredTo(std::uint64_t index);
    std::size_t EqualBytesAhead();
    Batch NextEqual();
    Batch NextOfEach(std::size_t most);
    Batch GiveWaiting();
    Batch GiveBefore(std::uint64_t first, std::exception_ptr failure, const std::array<const TTile*, MostMaps>& cells);

    std::array<MapCellStream*, MostMaps> Maps {};
    std::size_t Count = 0;
    Tuning Tune;
    std::size_t SlowCells;
    std::uint64_t End;
    // Cells the first map has read into its batch from WaitingAt on, which
    // the others are still to read: they ran past the equal bytes.
    std::size_t WaitingAt = 0;
    std::size_t WaitingCount = 0;
    // A refusal found past the cells given so far, thrown at the next call.
    std::exception_ptr Failure;
};

} // namespace talvor
