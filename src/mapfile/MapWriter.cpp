#include "mapfile/MapWriter.h"

#include "mapfile/CellFields.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talvor {

namespace {

constexpr std::size_t CellsPerBlock = 1u << 15;
// Below this many cells one thread formats everything.
constexpr std::size_t ParallelThreshold = 1u << 18;
// Formatting buffers when two threads format: one each.
constexpr std::size_t ParallelBuffers = 2;

inline char* PutNumber(char* out, std::int32_t value)
{
    if (static_cast<std::uint32_t>(value) < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return std::to_chars(out, out + 11, value).ptr;
}

inline char* PutFlag(char* out, bool value)
{
    *out = value ? '1' : '0';
    return out + 1;
}

// A cell line: the wall flag, then the line's other fields in the order of
// its table, each after a TAB, then CR LF.
inline char* FormatCell(char* out, const TTile& t)
{
    const bool wall = FlagSet(t.Wall);
    *out++ = wall ? '1' : '0';
    ForLineFieldsAfterWall(wall, [&](auto at) {
        constexpr CellField field = decltype(at)::Value;
        *out++ = '\t';
        if constexpr (field.IsFlag())
            out = PutFlag(out, FlagSet(t.*field.FlagMember));
        else
            out = PutNumber(out, t.*field.NumberMember);
        return true;
    });
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

std::size_t FormatBlock(const TTile* cells, std::size_t count, char* out)
{
    char* p = out;
    for (std::size_t i = 0; i < count; ++i)
        p = FormatCell(p, cells[i]);
    return static_cast<std::size_t>(p - out);
}

void CheckProgress(ProgressSink* progress, std::size_t done, std::size_t total)
{
    if (progress && !progress->Report(done, total))
        throw OperationCancelled();
}

void WriteCellsSerial(ByteSink& sink, const TileGrid& grid, ProgressSink* progress)
{
    const std::size_t total = grid.CellCount();
    std::vector<char> buffer(std::min(total, CellsPerBlock) * MaxCellLineBytes);
    for (std::size_t first = 0; first < total; first += CellsPerBlock) {
        CheckProgress(progress, first, total);
        const std::size_t count = std::min(CellsPerBlock, total - first);
        sink.Write(buffer.data(), FormatBlock(grid.Data() + first, count, buffer.data()));
    }
}

// Two threads, this one and a helper, format blocks in turn (this one the
// even blocks, the helper the odd ones) and each writes its own block when
// the block before it is out: while one writes, the other formats, and the
// file is written in order with no thread in between. Whoever's turn it is
// also hears progress, so the sink and `progress` see one thread at a time.
void WriteCellsParallel(ByteSink& sink, const TileGrid& grid, ProgressSink* progress)
{
    const std::size_t total = grid.CellCount();
    const std::size_t blocks = (total + CellsPerBlock - 1) / CellsPerBlock;
    std::mutex mutex;
    std::condition_variable turnChanged;
    std::size_t turn = 0; // the block that goes out next
    bool failed = false;
    std::exception_ptr failure;

    auto formatter = [&](std::size_t firstBlock, std::vector<char>& buffer) {
        for (std::size_t block = firstBlock; block < blocks; block += 2) {
            const std::size_t first = block * CellsPerBlock;
            const std::size_t count = std::min(CellsPerBlock, total - first);
            const std::size_t size = FormatBlock(grid.Data() + first, count, buffer.data());
            {
                std::unique_lock lock(mutex);
                turnChanged.wait(lock, [&] { return failed || turn == block; });
                if (failed)
                    return;
            }
            try {
                CheckProgress(progress, first, total);
                sink.Write(buffer.data(), size);
            } catch (...) {
                {
                    std::lock_guard lock(mutex);
                    failed = true;
                    failure = std::current_exception();
                }
                turnChanged.notify_all();
                return;
            }
            {
                std::lock_guard lock(mutex);
                ++turn;
            }
            turnChanged.notify_all();
        }
    };
    std::vector<char> mine(CellsPerBlock * MaxCellLineBytes);
    std::vector<char> helpers(CellsPerBlock * MaxCellLineBytes);
    std::thread helper(formatter, 1, std::ref(helpers));
    formatter(0, mine);
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

std::uint64_t WriterMemoryBytes(std::size_t cells)
{
    const std::size_t slots = cells >= ParallelThreshold ? ParallelBuffers : 1;
    return slots * std::min(cells, CellsPerBlock) * MaxCellLineBytes;
}

std::string FormatMapHeader(std::string_view name, std::int32_t width, std::int32_t height, bool captureTheFlag,
                            const TextureList& textures)
{
    std::string header;
    auto line = [&header](std::string_view text) {
        header += text;
        header += "\r\n";
    };
    line(name);
    line(std::to_string(width));
    line(std::to_string(height));
    line(captureTheFlag ? "1" : "0");
    line("");
    line(std::to_string(textures.size()));
    for (const std::string_view texture : textures)
        line(texture);
    line("");
    return header;
}

std::size_t FormatCellLines(std::span<const TTile> cells, char* out)
{
    return FormatBlock(cells.data(), cells.size(), out);
}

std::string FormatCellLine(const TTile& tile)
{
    char buffer[MaxCellLineBytes];
    return std::string(buffer, FormatCell(buffer, tile));
}

void WriteMapFile(ByteSink& sink, const MapFileView& map, ProgressSink* progress)
{
    RequireMemory(WriterMemoryBytes(map.Tiles.CellCount()), "the writer's buffers");
    const std::string header =
        FormatMapHeader(map.Name, map.Tiles.Width(), map.Tiles.Height(), map.CaptureTheFlag, map.Textures);
    sink.Write(header.data(), header.size());
    if (map.Tiles.CellCount() >= ParallelThreshold)
        WriteCellsParallel(sink, map.Tiles, progress);
    else
        WriteCellsSerial(sink, map.Tiles, progress);
    CheckProgress(progress, map.Tiles.CellCount(), map.Tiles.CellCount());
}

} // namespace talvor
