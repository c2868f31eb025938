#include "mapfile/MapReader.h"

#include "CellParser.h"
#include "LineCount.h"
#include "MapHeaderReader.h"
#include "ParallelMapReader.h"
#include "TokenReader.h"

#include <algorithm>
#include <vector>
#include <exception>
#include <new>
#include <system_error>

namespace talvor {

namespace {

// Memory the reader itself holds besides the grid and the names: the token
// buffers of both threads (1 MiB each) and the planner's (1.25 MiB), and
// what the second thread's stack uses.
constexpr std::uint64_t ReaderBufferBytes = 4u << 20;

// The read; `needed` learns what the map will take once the header is known,
// `cellLines` whether the cells begin one a line.
MapReadResult ReadAll(const MapBytes& file, ProgressSink* progress, const MapReadOptions& options, std::string& needed,
                      bool& cellLines)
{
    const PhaseClock clock(options.Phases);
    const std::uint64_t size = file.Size();
    const std::unique_ptr<ByteSource> source = file.Range(0, size);
    TokenReader reader(*source, 0, TokenReader::BufferFor(size));
    MapHeader header = ReadMapHeader(reader);
    clock.Mark(&MapReadPhases::Header);
    const std::string map = "a map of " + std::to_string(header.Width) + " x " + std::to_string(header.Height) + " cells";
    const std::uint64_t gridAndBuffers = TileGrid::BytesFor(header.Width, header.Height) + ReaderBufferBytes;
    needed = map + ": it needs "
        + MegabytesText(gridAndBuffers + MemoryMargin(gridAndBuffers) + header.Textures.MemoryBytes());
    const std::uint64_t cellCount = static_cast<std::uint64_t>(header.Width) * static_cast<std::uint64_t>(header.Height);
    if (cellCount > options.MaxCells)
        throw MapFileError("A map of " + std::to_string(header.Width) + " x " + std::to_string(header.Height)
                           + " cells is larger than this reader allows");
    const bool hasCells = reader.SkipSpace();
    const std::uint64_t cellStart = reader.Offset();
    // Cells that begin one a line are watched for where they stop.
    cellLines = reader.NextTokenStartsLine();
    const FirstCell first = ReadFirstCell(reader, header, options.Paths);
    const bool twoThreads = hasCells && !first.Run.EarlyEnd && size - cellStart >= options.TwoThreadBytes
        && cellCount >= options.TwoThreadCells;

    // Everything the read will hold from here on, checked at once: the
    // names are held already.
    RequireMemory(gridAndBuffers, map);
    // The grid is made untouched: the threads that read the cells take its
    // page faults as they write them (on the largest maps that is most of
    // the cost of a load), and the ring is written last, only where the file
    // left cells unread.
    MapReadResult result;
    result.Map.Tiles = TileGrid::CreateZeroed(header.Width, header.Height);
    clock.Mark(&MapReadPhases::Grid);
    TileGrid& grid = result.Map.Tiles;
    StoreFirstCell(grid, first);
    result.Map.Name = std::move(header.Name);
    result.Map.Textures = std::move(header.Textures);
    result.Map.CaptureTheFlag = header.CaptureTheFlag;

    const CellRun run = first.Run.EarlyEnd ? first.Run : ReadOn(first.Run, [&] {
        return twoThreads ? ReadCellsInTwo(reader, file, grid, cellStart, progress, options.Paths, clock)
                          : ParseCells(reader, grid, 1, grid.CellCount(), NoStopOffset, progress, size, options.Paths);
    });
    if (!twoThreads)
        clock.Mark(&MapReadPhases::Head);
    // A cell the file ends inside was written with the reset contents of
    // the fields it lacks.
    grid.ResetBorderFrom(run.Next + (run.PartialCell ? 1 : 0));
    result.EarlyEnd = run.EarlyEnd;
    result.CellsRead = run.Next;
    result.PartialCell = run.PartialCell;
    result.TextureCount = header.TextureCount;
    if (cellLines && run.ShiftedCell != NoCell) {
        result.ShiftedCell = run.ShiftedCell;
        result.ShiftedLine = LineOf(file, run.ShiftedOffset);
    }
    clock.Mark(&MapReadPhases::Done);
    return result;
}

} // namespace

MapReadResult ReadMapFile(const MapBytes& file, ProgressSink* progress, const MapReadOptions& options)
{
    std::string needed = "the map's header: it needs " + MegabytesText(ReaderBufferBytes);
    bool cellLines = false;
    // Large blocks are checked before they are taken (the grid); what is
    // left to fail here are small ones and the threads' stacks.
    try {
        return ReadAll(file, progress, options, needed, cellLines);
    } catch (MapFileError& error) {
        // Cells that never stood one a line cannot stop doing so.
        if (!cellLines)
            error.ShiftedCell = MapFileError::NoOffset;
        throw;
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("Not enough memory to read " + needed);
    } catch (const std::system_error& error) {
        if (!IsMemoryShortage(error))
            throw;
        throw NotEnoughMemory("Not enough memory to read " + needed + " (" + error.what() + ")");
    }
}

} // namespace talvor
