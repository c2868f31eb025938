#pragma once

#include "mapfile/MapCellStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace talvor {

// A map's cells read from a stream in two halves at once, for work that
// gathers something of each half and joins the two in file order (counts,
// lists of cells). On large files a second thread reads the second half
// from a guess (the first line after the middle of the cell list, and the
// cell it holds as the editor writes one cell a line), which holds exactly
// when the first half ends at that line's first token; otherwise the second
// half's work is dropped and the first half reads on alone, so every file
// is read as one stream reads it.
class MapCellHalves {
public:
    // Cells `first` on, in file order.
    using Sink = std::function<void(std::uint64_t first, std::span<const TTile> cells)>;

    // From this many bytes of cells on, the second half has a thread of its own.
    static constexpr std::uint64_t TwoThreadBytes = 32u << 20;
    // Memory the reading holds: two streams.
    static constexpr std::uint64_t MemoryBytes = 2 * MapCellStream::MemoryBytes;

    // `stream` must not have given any cell yet.
    explicit MapCellHalves(MapCellStream& stream, std::uint64_t twoThreadBytes = TwoThreadBytes);
    ~MapCellHalves();

    // Gives every cell once: those of the first half to `first` on this
    // thread, those of the second to `second` on another. Returns whether
    // `second` was given cells that count; when not, `first` was given
    // them all and what `second` gathered is to be dropped. Throws the
    // first refusal in file order (MapFileError), as the stream would.
    bool Run(const Sink& first, const Sink& second);

    // Once Run is done: the stream that read the last cells, which says
    // whether and where the file ended early, and where the cells stop
    // standing one a line (MapCellStream::OffTheirLines).
    const MapCellStream& End() const { return *Last; }
    CellsOffLines OffTheirLines();

private:
    class SecondHalf;

    MapCellStream& Head;
    std::uint64_t TwoThreadFrom;
    MapCellStream* Last;
    std::unique_ptr<SecondHalf> Tail;
    bool Held = false;
};

} // namespace talvor
