#pragma once

#include "ByteIO.h"
#include "CellParser.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace talvor {

// A map file read cell by cell, in file order, without a grid: memory stays
// at a few megabytes whatever the map's size. It reads by the same rules as
// LoadMapFromPath and gives the same verdicts: a file that the reader
// refuses throws the same MapFileError (for a cell, when the stream comes
// to it), and after an early end the cells the file does not hold come with
// their reset contents, as a loaded grid has them.
class MapCellStream {
public:
    // Opens `path` and reads its header; throws MapFileError.
    explicit MapCellStream(const std::string& path);
    // Reads `bytes` (which must outlive the stream), naming `path` in messages.
    MapCellStream(const MapBytes& bytes, const std::string& path);
    ~MapCellStream();

    const MapHeader& Header() const { return Head; }
    std::uint64_t CellCount() const { return Cells; }

    // The next cells in file order (up to BatchCells of them), valid until
    // the next call; empty after the last cell. Throws MapFileError.
    std::span<const TTile> Next();
    // Index of the next cell Next() gives.
    std::uint64_t Position() const { return Delivered; }

    // Once every cell has been given: whether the file ended early, after
    // how many complete cells, and inside a cell.
    bool EndedEarly() const { return Ended; }
    std::uint64_t CellsRead() const { return Read; }
    bool PartialCell() const { return Partial; }

    static constexpr std::size_t BatchCells = 1u << 16;
    // Memory a stream holds: its token buffer and its batch of cells.
    static constexpr std::uint64_t MemoryBytes = (1u << 20) + BatchCells * sizeof(TTile);

private:
    void Begin(const MapBytes& bytes);

    std::string Path;
    FileHandle File;
    std::unique_ptr<MapBytes> OpenedBytes; // when the stream opened the file itself
    std::unique_ptr<ByteSource> Source;
    std::unique_ptr<TokenReader> Reader;
    MapHeader Head;
    std::uint64_t Cells = 0;
    std::uint64_t Delivered = 0;
    std::uint64_t Read = 0;
    bool Ended = false;
    bool Partial = false;
    std::vector<TTile> Batch;
};

} // namespace talvor
