/*
 * Hands out a map's cells in file order, parsing no further than each request needs. Begin reads
 * the header and sizes the batch; Next and NextInto both go through GiveInto, which parses with
 * ParseInto and fills what the file lacks with ResetIn. Both of those count positions from
 * Delivered, so it moves only after they are done. Once an early end has set Ended, GiveInto
 * parses no more and gives reset cells until the map is complete. Parse errors leave with the path
 * and place that LocatedMapError adds.
 */
#include "mapfile/MapCellStream.h"

#include "CellParser.h"
#include "LineCount.h"
#include "mapfile/MapFileIO.h"
#include "MapHeaderReader.h"

#include <algorithm>

namespace talvor {

namespace {

// The errors OpenMapFile builds carry the name in File, not in Path. Path is set on the caught
// object itself, and a bare throw passes that same object on.
OpenedMapFile OpenNamed(const std::string& path)
{
    try {
        return OpenMapFile(path);
    } catch (MapFileError& error) {
        error.Path = path;
        throw;
    }
}

} // namespace

MapCellStream::MapCellStream(const std::string& path) : Path(path)
{
    OpenedMapFile file = OpenNamed(path);
    File = std::move(file.File);
    // FdBytes is given only the descriptor number, so File has to stay open for as long as
    // OpenedBytes is read.
    OpenedBytes = std::make_unique<FdBytes>(File.Get(), Path, file.Size);
    Begin(*OpenedBytes);
}

MapCellStream::MapCellStream(const MapBytes& bytes, const std::string& path) : Path(path)
{
    Begin(bytes);
}

// Starts in the middle of `whole`, copying its header and counts instead of reading them again.
// `offset` must be where cell `firstCell` begins, as the two are taken as given. WholeFile is
// shared by pointer, so the bytes must outlive this stream too; if `whole` opened the file itself,
// `whole` must outlive it.
MapCellStream::MapCellStream(const MapCellStream& whole, std::uint64_t offset, std::uint64_t firstCell)
    : Path(whole.Path), WholeFile(whole.WholeFile), FirstToken(whole.FirstToken), Head(whole.Head), Cells(whole.Cells),
      Delivered(firstCell), Read(firstCell), CellLines(whole.CellLines)
{
    const std::uint64_t size = WholeFile->Size();
    Source = WholeFile->Range(offset, size - offset);
    // The reader is told `offset` so that the positions it reports count from the start of the
    // file, not of the range.
    Reader = std::make_unique<TokenReader>(*Source, offset, TokenReader::BufferFor(size - offset));
    Batch.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Cells, BatchCells)));
}

void MapCellStream::Begin(const MapBytes& bytes)
{
    WholeFile = &bytes;
    Source = bytes.Range(0, bytes.Size());
    Reader = std::make_unique<TokenReader>(*Source, 0, TokenReader::BufferFor(bytes.Size()));
    try {
        Head = ReadMapHeader(*Reader);
        // With only white space after the header, FirstToken is the file's size and CellLines
        // stays false.
        FirstToken = Reader->SkipSpace() ? Reader->Offset() : bytes.Size();
        // Cells that begin one a line are watched for where they stop.
        CellLines = FirstToken < bytes.Size() && Reader->NextTokenStartsLine();
    } catch (const MapFileError& error) {
        throw LocatedMapError(Path, error, *WholeFile);
    }
    Cells = static_cast<std::uint64_t>(Head.Width) * static_cast<std::uint64_t>(Head.Height);
    // A 10 x 10 map gets a batch of 100 cells, a large one 65,536.
    Batch.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Cells, BatchCells)));
}

std::uint64_t MapCellStream::NextTokenOffset()
{
    try {
        return Reader->SkipSpace() ? Reader->Offset() : WholeFile->Size();
    } catch (const MapFileError& error) {
        throw LocatedMapError(Path, error, *WholeFile);
    }
}

MapCellStream::~MapCellStream() = default;

std::span<const TTile> MapCellStream::Next(std::size_t most)
{
    // Batch may be shorter than BatchCells, but GiveInto also stops at the cells left, so it stays
    // inside.
    return {Batch.data(), GiveInto(Batch.data(), std::min(most, BatchCells))};
}

std::size_t MapCellStream::NextInto(std::span<TTile> cells)
{
    return GiveInto(cells.data(), cells.size());
}

// Gives fewer than `most` only at the end of the map, not of the file. If a file holds 40 of 100
// cells, a call for 64 parses 40, resets 24 and returns 64; the next returns 36 reset cells.
std::size_t MapCellStream::GiveInto(TTile* cells, std::size_t most)
{
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(Cells - Delivered, most));
    if (count == 0)
        return 0;
    const std::size_t parsed = Ended ? 0 : ParseInto(cells, 0, count, NoStopOffset);
    if (parsed < count)
        ResetIn(cells, parsed, count);
    Delivered += count;
    return count;
}

std::size_t MapCellStream::ParseInto(TTile* cells, std::size_t at, std::size_t count, std::uint64_t stopOffset)
{
    const std::uint64_t first = Delivered + at;
    CellRun run;
    try {
        run = ParseCellRange(*Reader, cells + at, Head.Width, Head.Height, first, first + count, stopOffset);
    } catch (const MapFileError& error) {
        MapFileError noted = error;
        // If the cells did not begin one a line, a shift the parser noted means nothing and is
        // dropped.
        if (CellLines)
            noted.NoteShift(ShiftedCell, ShiftedOffset); // the cells before this run's
        else
            noted.ShiftedCell = MapFileError::NoOffset;
        throw LocatedMapError(Path, noted, *WholeFile);
    }
    Read = run.Next;
    if (run.ShiftedCell != NoCell)
        NoteShift(run.ShiftedCell, run.ShiftedOffset);
    if (run.EarlyEnd) {
        Ended = true;
        Partial = run.PartialCell;
    }
    // The cell the file ends inside counts as filled, so that ResetIn starts after it and keeps
    // the fields that were read. Read leaves it out, as it counts complete cells.
    return static_cast<std::size_t>(run.Next - first) + (run.PartialCell ? 1 : 0);
}

CellsOffLines MapCellStream::OffTheirLines()
{
    if (!CellLines || ShiftedCell == NotShifted)
        return {};
    // The line is looked up on the first request and kept; 0 stands for not looked up yet.
    if (ShiftedLine == 0)
        ShiftedLine = LineOf(*WholeFile, ShiftedOffset);
    return {ShiftedLine, ShiftedCell};
}

void MapCellStream::ResetIn(TTile* cells, std::size_t fromAt, std::size_t toAt)
{
    // Empty floor, and the ring's walls found column by column rather than
    // cell by cell.
    std::fill(cells + fromAt, cells + toAt, TTile {});
    const std::uint64_t from = Delivered + fromAt, end = Delivered + toAt;
    const auto height = static_cast<std::uint64_t>(Head.Height);
    auto reset = [&](std::uint64_t index) {
        cells[static_cast<std::size_t>(index - Delivered)] = TileGrid::ResetTile(
            static_cast<std::int32_t>(index / height), static_cast<std::int32_t>(index % height), Head.Width,
            Head.Height);
    };
    // Cells run down one column after another. With width 4, height 5 and cells 7 to 16 to reset,
    // the loop visits columns 1 to 3: cell 9 in the first, 10 and 14 in the second, and 15 and 16
    // in the last, which is all wall.
    for (std::uint64_t column = from / height; column * height < end; ++column) {
        const std::uint64_t firstInColumn = column * height, last = firstInColumn + height - 1;
        if (column == 0 || column + 1 == static_cast<std::uint64_t>(Head.Width)) {
            for (std::uint64_t index = std::max(firstInColumn, from); index < std::min(last + 1, end); ++index)
                reset(index);
        } else {
            // At height 1 both are the same cell, which is then just set twice.
            for (const std::uint64_t index : {firstInColumn, last})
                if (index >= from && index < end)
                    reset(index);
        }
    }
}

} // namespace talvor
