#pragma once

#include "mapfile/MapCellPair.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace talvor {

// A cell that differs between two maps.
struct CellChange {
    std::uint64_t Index = 0; // in file order
    TTile Old;
    TTile New;
};

struct ChangedCellOptions {
    // From this many bytes of NEW's cells on, two threads compare the two
    // halves of the maps.
    std::uint64_t TwoThreadBytes = 32u << 20;
    // Changes the second half holds until the first half is done.
    std::size_t QueuedChanges = 1u << 16;
    // How many changes the caller wants one by one; the rest are counted.
    std::uint64_t Listed = ~std::uint64_t{0};
    MapCellPair::Tuning Tuning;
};

// Compares two maps of the same size, read from the streams, and calls
// `changed` for each cell that differs (the first Listed of them), in file
// order, on the calling thread, and counts them all. On large files a second thread compares the second half: it
// starts at a guess (the line after the middle of NEW, and the line that
// holds the same cell in OLD, as the editor writes one cell a line), which
// holds exactly when the first half ends at those tokens; otherwise the
// first half reads on alone. Throws the first refusal as MapCellPair does,
// after the changes before it.
class ChangedCellWalk {
public:
    ChangedCellWalk(MapCellStream& old, MapCellStream& now, const ChangedCellOptions& options = {});
    ~ChangedCellWalk();

    // Returns how many cells differ.
    std::uint64_t Run(const std::function<void(const CellChange&)>& changed);

    // Once Run is done: the streams that read the last cells of each file,
    // which say whether and where it ended early.
    const MapCellStream& OldEnd() const { return *OldLast; }
    const MapCellStream& NewEnd() const { return *NewLast; }
    // Whether the second thread's half was used (for tests and benchmarks).
    bool SplitHeld() const { return Held; }

private:
    class SecondHalf;

    MapCellStream& Old;
    MapCellStream& New;
    ChangedCellOptions Options;
    const MapCellStream* OldLast;
    const MapCellStream* NewLast;
    std::unique_ptr<SecondHalf> Tail;
    bool Held = false;
};

} // namespace talvor
