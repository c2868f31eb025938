/*
 * Saves maps without a whole grid in memory. StreamedMapSave takes the header, then the cells in
 * file order, then Finish, and passes each on to a MapWriteQueue. The first write error is kept in
 * Failure; later steps then write nothing, and Finish throws it. SaveNewMapToPath writes an empty
 * map straight to the sink, formatting no more than three columns whatever the width.
 */
#include "mapfile/MapFileSave.h"

#include "mapfile/CellFields.h"
#include "mapfile/MapWriter.h"
#include "mapdata/TileGrid.h"
#include "system/MemoryBudget.h"

#include <stdexcept>
#include <vector>

namespace talvor {

StreamedMapSave::StreamedMapSave(const std::string& path) : Path(path)
{
    // Stands outside the try, so a shortage found here is thrown at once instead of waiting for
    // Finish.
    RequireMemory(MemoryBytes(), "the writer's buffers");
    try {
        File.emplace(path, "save");
        Sink.emplace(File->Fd(), path, FdSink::Writeback::AsWritten);
        Queue.emplace(*Sink);
    } catch (...) {
        Failure = std::current_exception();
    }
}

StreamedMapSave::~StreamedMapSave() = default;

// Failure is tested before Queue is touched, because a constructor that failed may have left Queue
// empty.
template <typename Write> void StreamedMapSave::Give(Write&& write)
{
    if (Failure)
        return;
    try {
        write(*Queue);
    } catch (...) {
        Failure = std::current_exception();
    }
}

void StreamedMapSave::Header(std::string_view name, std::int32_t width, std::int32_t height, bool captureTheFlag,
                             const TextureList& textures)
{
    Give([&](MapWriteQueue& queue) { queue.Text(FormatMapHeader(name, width, height, captureTheFlag, textures)); });
}

void StreamedMapSave::Cells(std::span<const TTile> cells)
{
    Give([&](MapWriteQueue& queue) { queue.Cells(cells); });
}

void StreamedMapSave::CellsOf(MapCellStream& stream)
{
    for (;;) {
        // After a write error the stream is still read to its end, into a new block each time, so
        // an error in the source map still comes out. Such errors are not caught here and reach
        // the caller ahead of the one kept in Failure.
        std::vector<TTile> block = Failure ? std::vector<TTile>() : Queue->SpareCells();
        block.resize(MapCellStream::BatchCells);
        const std::size_t count = stream.NextInto(block);
        if (count == 0)
            return;
        // Cuts the block to the cells given: 100,000 cells come as 65,536 and then 34,464.
        block.resize(count);
        Give([&](MapWriteQueue& queue) { queue.Cells(std::move(block)); });
    }
}

SaveResult StreamedMapSave::Finish()
{
    // Goes through Give so that an error in the queue's last work lands in Failure too, and
    // Replace is not reached.
    Give([](MapWriteQueue& queue) { queue.Finish(); });
    if (Failure)
        std::rethrow_exception(Failure);
    File->Finish();
    return SaveResult{File->Replace()};
}

SaveResult SaveNewMapToPath(const std::string& path, const NewMapView& map, std::int32_t width, std::int32_t height)
{
    // A column's cell lines; every column but the first and the last is
    // the same.
    auto column = [&](std::int32_t x) {
        std::vector<TTile> cells(static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < height; ++y)
            cells[static_cast<std::size_t>(y)] = TileGrid::ResetTile(x, y, width, height);
        // Takes room for the longest possible lines, then keeps only the bytes written.
        std::vector<char> lines(cells.size() * MaxCellLineBytes);
        lines.resize(FormatCellLines(cells, lines.data()));
        return lines;
    };
    // Checked before the FileReplacement is made, so a bad size leaves the path alone.
    if (!IsValidMapExtent(width) || !IsValidMapExtent(height))
        throw std::invalid_argument("Map size " + std::to_string(width) + " x " + std::to_string(height)
                                    + " is outside 1 to 9999");
    FileReplacement file(path, "save");
    FdSink sink(file.Fd(), path, FdSink::Writeback::AsWritten);
    const std::string header = FormatMapHeader(map.Name, width, height, map.CaptureTheFlag, map.Textures);
    sink.Write(header.data(), header.size());
    const std::vector<char> first = column(0);
    sink.Write(first.data(), first.size());
    // Column 1 stands for all the inside ones: at width 5 it is written three times. Width 2 has
    // none, and at width 1 the first column is also the last, so it must not be written again.
    if (width > 2) {
        const std::vector<char> inside = column(1);
        for (std::int32_t x = 1; x + 1 < width; ++x)
            sink.Write(inside.data(), inside.size());
    }
    if (width > 1) {
        const std::vector<char> last = column(width - 1);
        sink.Write(last.data(), last.size());
    }
    file.Finish();
    return SaveResult{file.Replace()};
}

} // namespace talvor
