#pragma once

#include "safefile/FileError.h"
#include "mapfile/TextureList.h"
#include "mapdata/TileGrid.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvor {

class MapBytes;

// A map file that could not be read, written or parsed. The message says
// what failed and where (path, line, byte offset).
class MapFileError : public FileError {
public:
    explicit MapFileError(const std::string& message, std::uint64_t offset = NoOffset)
        : FileError(message), ByteOffset(offset) {}
    static constexpr std::uint64_t NoOffset = ~std::uint64_t{0};
    std::uint64_t ByteOffset; // where in the file a parse error was found
    std::uint64_t CellIndex = NoOffset; // the cell (in file order) it was found in, if among the cells
    // Its line and column, both from 1, once the message names them (0 before).
    std::uint64_t Line = 0;
    std::uint64_t Column = 0;
    // The file it concerns, once the reader that names it in the message
    // has placed it (empty before).
    std::string Path;
    // The memory the reading needed would not fit (the message says how much).
    bool MemoryShort = false;
    // The bytes refused, once LocatedMapError has placed the error in them:
    // which of several maps read side by side it concerns, when their
    // names are alike.
    const MapBytes* RefusedBytes = nullptr;

    // "Cannot VERB "PATH": the system's reason for `error`", naming the file.
    static MapFileError System(const std::string& verb, const std::string& path, int error);
    // A refusal of the file as a whole (a folder, a device), naming it.
    static MapFileError Refused(const std::string& path, const std::string& why, int error = 0);
    // For a refusal among the cells of a file whose cells begin one a line:
    // the first cell read before it that does not stand alone on its line,
    // and the offset where that shows (NoOffset: none); once the message
    // names that line (CellsOffLinesNote), the line (0 before).
    std::uint64_t ShiftedCell = NoOffset;
    std::uint64_t ShiftedOffset = 0;
    std::uint64_t ShiftedLine = 0;
    void NoteShift(std::uint64_t cell, std::uint64_t offset)
    {
        if (cell < ShiftedCell) {
            ShiftedCell = cell;
            ShiftedOffset = offset;
        }
    }
    // The same error with another message.
    MapFileError WithMessage(const std::string& message) const
    {
        MapFileError changed = *this;
        static_cast<FileError&>(changed) = FileError(message, File, SystemError);
        return changed;
    }
};

// The user stopped a long load or save.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("Cancelled") {}
};

// Told how far a long load or save has come; answering false cancels it.
// May be called from a worker thread.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual bool Report(std::uint64_t done, std::uint64_t total) = 0;
};

// Everything a map file holds.
struct MapFileContents {
    std::string Name;
    TextureList Textures;
    bool CaptureTheFlag = false;
    TileGrid Tiles;
};

// What the reader returns: the map, and whether the file ended before every
// cell was read (the cells not read keep their reset contents).
struct MapReadResult {
    MapFileContents Map;
    bool EarlyEnd = false;
    std::uint64_t CellsRead = 0;   // complete cells taken from the file
    bool PartialCell = false;      // the file ended inside the next cell's fields
    // The texture count as the file states it; one below 0 reads as no names.
    std::int32_t TextureCount = 0;
    // In a file whose cells begin one a line, the line (from 1) where they
    // stop standing one a line, and the first cell that does not: a field
    // missing or one too many there shifts every later cell. The cells are
    // read by the tokens all the same. 0 when they never stop.
    std::uint64_t ShiftedLine = 0;
    std::uint64_t ShiftedCell = 0;
};

// Where a file's cells stop standing one a line, as a value: the line (from
// 1, 0 when they never stop) and the first cell, in file order, that does
// not stand alone on its line.
struct CellsOffLines {
    std::uint64_t Line = 0;
    std::uint64_t Cell = 0;
};

} // namespace talvor
