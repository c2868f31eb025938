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
    // Reset contents first: a cell the file holds only part of keeps them in
    // the fields it lacks, and the cells after an early end are all reset.
    // Most cells are empty floor; only the border cells need more, and they
    // are found column by column rather than cell by cell.
    std::fill(Batch.begin(), Batch.begin() + static_cast<std::ptrdiff_t>(count), TTile {});
    const auto height = static_cast<std::uint64_t>(Head.Height);
    const std::uint64_t end = Delivered + count;
    auto reset = [&](std::uint64_t index) {
        Batch[static_cast<std::size_t>(index - Delivered)] = TileGrid::ResetTile(
            static_cast<std::int32_t>(index / height), static_cast<std::int32_t>(index % height), Head.Width, Head.Height);
    };
    for (std::uint64_t column = Delivered / height; column * height < end; ++column) {
        const std::uint64_t first = column * height, last = first + height - 1;
        if (column == 0 || column + 1 == static_cast<std::uint64_t>(Head.Width)) {
            for (std::uint64_t index = std::max(first, Delivered); index < std::min(last + 1, end); ++index)
                reset(index);
        } else {
            for (const std::uint64_t index : {first, last})
                if (index >= Delivered && index < end)
                    reset(index);
        }
    }
    if (!Ended) {
        CellRun run;
        try {
            run = ParseCellRange(*Reader, Batch.data(), Head.Height, Delivered, Delivered + count);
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
