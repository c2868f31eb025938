#include "MapCellStream.h"

#include "MapFileIO.h"

#include <algorithm>

namespace talvor {

MapCellStream::MapCellStream(const std::string& path) : Path(path)
{
    OpenedMapFile file = OpenMapFile(path);
    File = std::move(file.File);
    Source = std::make_unique<FdSource>(File.Get(), Path, 0, file.Size);
    Reader = std::make_unique<TokenReader>(*Source, 0, TokenReader::BufferFor(file.Size));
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
    // Reset contents first: a cell the file holds only part of keeps them in
    // the fields it lacks, and the cells after an early end are all reset.
    const std::int32_t height = Head.Height;
    std::int32_t x = static_cast<std::int32_t>(Delivered / static_cast<std::uint64_t>(height));
    std::int32_t y = static_cast<std::int32_t>(Delivered % static_cast<std::uint64_t>(height));
    for (std::size_t i = 0; i < count; ++i) {
        Batch[i] = TileGrid::ResetTile(x, y, Head.Width, height);
        if (++y == height) {
            y = 0;
            ++x;
        }
    }
    if (!Ended) {
        CellRun run;
        try {
            run = ParseCellRange(*Reader, Batch.data(), height, Delivered, Delivered + count);
        } catch (const MapFileError& error) {
            throw LocatedMapError(Path, error);
        }
        Read = run.Next;
        if (run.EarlyEnd) {
            Ended = true;
            Partial = run.PartialCell;
        }
    }
    Delivered += count;
    return {Batch.data(), count};
}

} // namespace talvor
