#include "MapCellStream.h"

#include "MapFileIO.h"

#include <algorithm>

namespace talvor {

MapCellStream::MapCellStream(const std::string& path) : Path(path)
{
    OpenedMapFile file = OpenMapFile(path);
    File = std::move(file.File);
    OpenedBytes = std::make_unique<FdBytes>(File.Get(), Path, file.Size);
    Begin(*OpenedBytes);
}

MapCellStream::MapCellStream(const MapBytes& bytes, const std::string& path) : Path(path)
{
    Begin(bytes);
}

void MapCellStream::Begin(const MapBytes& bytes)
{
    Source = bytes.Range(0, bytes.Size());
    Reader = std::make_unique<TokenReader>(*Source, 0, TokenReader::BufferFor(bytes.Size()));
    try {
        Head = ReadMapHeader(*Reader);
    } catch (const MapFileError& error) {
        throw LocatedMapError(Path, error);
    }
    Cells = static_cast<std::uint64_t>(Head.Width) * static_cast<std::uint64_t>(Head.Height);
    Batch.resize(static_cast<std::size_t>(std::min<std::uint64_t>(Cells, BatchCells)));
}

MapCellStream::~MapCellStream() = default;

std::span<const TTile> MapCellStream::Next()
{
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(Cells - Delivered, BatchCells));
    if (count == 0)
        return {};
    std::size_t parsed = 0; // cells the parser wrote
    if (!Ended) {
        CellRun run;
        try {
            run = ParseCellRange(*Reader, Batch.data(), Head.Width, Head.Height, Delivered, Delivered + count);
        } catch (const MapFileError& error) {
            throw LocatedMapError(Path, error);
        }
        Read = run.Next;
        parsed = count;
        if (run.EarlyEnd) {
            Ended = true;
            Partial = run.PartialCell;
            parsed = static_cast<std::size_t>(run.Next - Delivered) + (run.PartialCell ? 1 : 0);
        }
    }
    // After an early end the cells have their reset contents, as in a loaded
    // grid: empty floor, and the ring's walls found column by column rather
    // than cell by cell.
    if (parsed < count) {
        const std::uint64_t from = Delivered + parsed, end = Delivered + count;
        std::fill(Batch.begin() + static_cast<std::ptrdiff_t>(parsed), Batch.begin() + static_cast<std::ptrdiff_t>(count),
                  TTile {});
        const auto height = static_cast<std::uint64_t>(Head.Height);
        auto reset = [&](std::uint64_t index) {
            Batch[static_cast<std::size_t>(index - Delivered)] = TileGrid::ResetTile(
                static_cast<std::int32_t>(index / height), static_cast<std::int32_t>(index % height), Head.Width,
                Head.Height);
        };
        for (std::uint64_t column = from / height; column * height < end; ++column) {
            const std::uint64_t first = column * height, last = first + height - 1;
            if (column == 0 || column + 1 == static_cast<std::uint64_t>(Head.Width)) {
                for (std::uint64_t index = std::max(first, from); index < std::min(last + 1, end); ++index)
                    reset(index);
            } else {
                for (const std::uint64_t index : {first, last})
                    if (index >= from && index < end)
                        reset(index);
            }
        }
    }
    Delivered += count;
    return {Batch.data(), count};
}

} // namespace talvor
