#pragma once

#include "mapfile/ByteIO.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/MapHeader.h"
#include "mapdata/TTile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace talvor {

class TokenReader;

// A map file read cell by cell, in file order, without a grid: memory stays
// at a few megabytes whatever the map's size. It reads by the same rules as
// LoadMapFromPath and gives the same verdicts: a file that the reader
// refuses throws the same MapFileError, its Path set (for a cell, when the
// stream comes to it), and after an early end the cells the file does not
// hold come with their reset contents, as a loaded grid has them.
class MapCellStream {
public:
    // Opens `path` and reads its header; throws MapFileError.
    explicit MapCellStream(const std::string& path);
    // Reads `bytes` (which must outlive the stream), naming `path` in messages.
    MapCellStream(const MapBytes& bytes, const std::string& path);
    // The cells of `whole`'s file from cell `firstCell` on, taking `offset`
    // as the offset of that cell's first token (a split guessed from the
    // file's lines, which the reader of the cells before must confirm).
    MapCellStream(const MapCellStream& whole, std::uint64_t offset, std::uint64_t firstCell);
    ~MapCellStream();

    // The file's bytes, and the offset of the first cell's first token (the
    // file's size when it has no cells).
    const MapBytes& Bytes() const { return *WholeFile; }
    std::uint64_t CellStart() const { return FirstToken; }
    // Offset of the next token from where the last cell given ended (the
    // file's end when only white space is left).
    std::uint64_t NextTokenOffset();

    const MapHeader& Header() const { return Head; }
    // What messages call the file: the path it was opened by, or the name
    // given with its bytes.
    const std::string& Name() const { return Path; }
    std::uint64_t CellCount() const { return Cells; }

    // The next cells in file order (up to `most` of them, at most
    // BatchCells), valid until the next call; empty after the last cell.
    // Throws MapFileError.
    std::span<const TTile> Next(std::size_t most = BatchCells);
    // The same into `cells`, which the caller keeps (as many as fit, any
    // number); returns how many it gave, 0 after the last cell.
    std::size_t NextInto(std::span<TTile> cells);
    // Index of the next cell Next() gives.
    std::uint64_t Position() const { return Delivered; }

    // Once every cell has been given: whether the file ended early, after
    // how many complete cells, and inside a cell.
    bool EndedEarly() const { return Ended; }
    std::uint64_t CellsRead() const { return Read; }
    bool PartialCell() const { return Partial; }
    // Once every cell has been given through Next: where the cells stop
    // standing one a line, in a file whose cells begin one a line, as
    // LoadMapFromPath finds it (MapReadResult::ShiftedLine, ShiftedCell).
    // The line is counted (the file read up to there) once, when first asked.
    CellsOffLines OffTheirLines();

    static constexpr std::size_t BatchCells = 1u << 16;
    // Memory a stream holds: its token buffer and its batch of cells.
    static constexpr std::uint64_t MemoryBytes = (1u << 20) + BatchCells * sizeof(TTile);

private:
    friend class MapCellGroup;

    void Begin(const MapBytes& bytes);
    // Parses up to `count` cells from Delivered + at into Batch[at...],
    // stopping before a cell whose first token begins at or after
    // `stopOffset`. Returns how many it wrote (with a cell the file ends
    // inside). Does not move Delivered.
    std::size_t ParseAt(std::size_t at, std::size_t count, std::uint64_t stopOffset)
    {
        return ParseInto(Batch.data(), at, count, stopOffset);
    }
    // Gives Batch[from, to) the reset contents of their cells, as a loaded
    // grid has them after an early end.
    void ResetFrom(std::size_t from, std::size_t to) { ResetIn(Batch.data(), from, to); }
    // The same with `cells` (cell Delivered at cells[0]) in Batch's place.
    std::size_t ParseInto(TTile* cells, std::size_t at, std::size_t count, std::uint64_t stopOffset);
    void ResetIn(TTile* cells, std::size_t from, std::size_t to);
    // Notes a cell that does not stand alone on its line, at `offset`, if
    // it is the first so far.
    void NoteShift(std::uint64_t cell, std::uint64_t offset)
    {
        if (cell < ShiftedCell) {
            ShiftedCell = cell;
            ShiftedOffset = offset;
        }
    }
    // Gives the next of at most `most` cells into `cells`.
    std::size_t GiveInto(TTile* cells, std::size_t most);

    std::string Path;
    FileHandle File;
    std::unique_ptr<MapBytes> OpenedBytes; // when the stream opened the file itself
    const MapBytes* WholeFile = nullptr; // the bytes read, opened here or given
    std::uint64_t FirstToken = 0;
    std::unique_ptr<ByteSource> Source;
    std::unique_ptr<TokenReader> Reader;
    MapHeader Head;
    std::uint64_t Cells = 0;
    std::uint64_t Delivered = 0;
    std::uint64_t Read = 0;
    bool Ended = false;
    bool Partial = false;
    // Whether the first cell begins a line; the first cell read that does
    // not stand alone on its line, the offset where that shows, and its
    // line once counted (0 before).
    bool CellLines = false;
    std::uint64_t ShiftedCell = NotShifted;
    std::uint64_t ShiftedOffset = 0;
    std::uint64_t ShiftedLine = 0;
    static constexpr std::uint64_t NotShifted = ~std::uint64_t{0};
    std::vector<TTile> Batch;
};

} // namespace talvor
