#include "MapReader.h"

#include "CellParser.h"
#include "TokenReader.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace talvor {

namespace {

// Memory the reader itself holds besides the grid and the names: the token
// buffers of both threads and the planner's.
constexpr std::uint64_t ReaderBufferBytes = 3u << 20;

void RequireExtent(std::int32_t value, const char* what, std::uint64_t offset)
{
    if (!IsValidMapExtent(value))
        throw MapFileError(std::string("The ") + what + " " + std::to_string(value)
                               + " is outside 1 to 9999 (byte offset " + std::to_string(offset) + ")",
                           offset);
}

// A texture count is only a claim until the names are there: one the rest
// of the file cannot hold is refused before any name is read. Each name is
// at least one byte, and all but the last are followed by white space.
void RequireRoomForNames(const TokenReader& reader, std::int32_t count, std::uint64_t countOffset)
{
    const std::uint64_t end = reader.EndOffset();
    if (count <= 0 || end == ByteSource::UnknownEnd)
        return;
    const std::uint64_t rest = end - std::min(end, reader.Offset());
    const std::uint64_t fits = (rest + 1) / 2;
    if (static_cast<std::uint64_t>(count) > fits)
        throw MapFileError("The texture count " + std::to_string(count) + " is more than the rest of the file can hold: "
                               + std::to_string(rest) + " bytes have room for at most " + std::to_string(fits)
                               + (fits == 1 ? " name" : " names") + " (byte offset " + std::to_string(countOffset) + ")",
                           countOffset);
}

} // namespace

MapHeader ReadMapHeader(TokenReader& reader)
{
    MapHeader header;
    auto need = [&](bool present, const char* what) {
        if (!present)
            throw MapFileError(std::string("The file ends before ") + what + " (byte offset "
                                   + std::to_string(reader.Offset()) + ")",
                               reader.Offset());
    };
    need(reader.Word(header.Name, "the map name"), "the map name");
    std::uint64_t at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(header.Width, "the map width"), "the map width");
    RequireExtent(header.Width, "map width", at);
    at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(header.Height, "the map height"), "the map height");
    RequireExtent(header.Height, "map height", at);
    need(reader.Flag(header.CaptureTheFlag, "the capture-the-flag flag"), "the capture-the-flag flag");
    std::int32_t count = 0;
    at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(count, "the texture count"), "the texture count");
    RequireRoomForNames(reader, count, at);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!reader.Word(name, "a texture name"))
            throw MapFileError("The file ends after " + std::to_string(i) + " of the " + std::to_string(count)
                                   + " texture names it announces (byte offset " + std::to_string(reader.Offset())
                                   + ")",
                               reader.Offset());
        header.Textures.push_back(name);
    }
    header.Textures.shrink_to_fit();
    return header;
}

namespace {

// The read; `needed` learns what the map will take once the header is known.
MapReadResult ReadAll(const MapBytes& file, ProgressSink* progress, const MapReadOptions& options, std::string& needed)
{
    const PhaseClock clock(options.Phases);
    const std::uint64_t size = file.Size();
    const std::unique_ptr<ByteSource> source = file.Range(0, size);
    TokenReader reader(*source, 0, TokenReader::BufferFor(size));
    MapHeader header = ReadMapHeader(reader);
    clock.Mark(&MapReadPhases::Header);
    needed = "a map of " + std::to_string(header.Width) + " x " + std::to_string(header.Height) + " cells: it needs "
        + MegabytesText(TileGrid::BytesFor(header.Width, header.Height) + header.Textures.MemoryBytes()
                        + ReaderBufferBytes);
    const std::uint64_t cellCount = static_cast<std::uint64_t>(header.Width) * static_cast<std::uint64_t>(header.Height);
    if (cellCount > options.MaxCells)
        throw MapFileError("A map of " + std::to_string(header.Width) + " x " + std::to_string(header.Height)
                           + " cells is larger than this reader allows");
    const bool hasCells = reader.SkipSpace();
    const std::uint64_t cellStart = reader.Offset();
    const FirstCell first = ReadFirstCell(reader, header, options.Paths);
    const bool twoThreads = hasCells && !first.Run.EarlyEnd && size - cellStart >= options.TwoThreadBytes
        && cellCount >= options.TwoThreadCells;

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

    const CellRun run = first.Run.EarlyEnd ? first.Run
        : twoThreads ? ReadCellsInTwo(reader, file, grid, cellStart, progress, options.Paths, clock)
                     : ParseCells(reader, grid, 1, grid.CellCount(), NoStopOffset, progress, size, options.Paths);
    if (!twoThreads)
        clock.Mark(&MapReadPhases::Head);
    // A cell the file ends inside was written with the reset contents of
    // the fields it lacks.
    grid.ResetBorderFrom(run.Next + (run.PartialCell ? 1 : 0));
    result.EarlyEnd = run.EarlyEnd;
    result.CellsRead = run.Next;
    result.PartialCell = run.PartialCell;
    clock.Mark(&MapReadPhases::Done);
    return result;
}

} // namespace

MapReadResult ReadMapFile(const MapBytes& file, ProgressSink* progress, const MapReadOptions& options)
{
    std::string needed = "the map's header: it needs " + MegabytesText(ReaderBufferBytes);
    // Large blocks are checked before they are taken (the grid); what is
    // left to fail here are small ones and the threads' stacks.
    try {
        return ReadAll(file, progress, options, needed);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("Not enough memory to read " + needed);
    } catch (const std::system_error& error) {
        if (!IsMemoryShortage(error))
            throw;
        throw NotEnoughMemory("Not enough memory to read " + needed + " (" + error.what() + ")");
    }
}

} // namespace talvor
