#include "MapWriter.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace talvor {

namespace {

// Longest cell line: a floor line of ten fields, each at most 11 bytes
// ("-2147483648"), nine TABs and CR LF.
constexpr std::size_t MaxCellLineBytes = 10 * 11 + 9 + 2;
constexpr std::size_t CellsPerBlock = 1u << 15;
// Below this many cells one thread formats everything.
constexpr std::size_t ParallelThreshold = 1u << 18;
// Formatted blocks in flight when two threads format.
constexpr std::size_t SlotCount = 4;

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

inline char* FormatCell(char* out, const TTile& t)
{
    if (t.Wall) {
        *out++ = '1';
        *out++ = '\t'; out = PutNumber(out, t.TopTexture);
        *out++ = '\t'; out = PutNumber(out, t.NorthTexture);
        *out++ = '\t'; out = PutNumber(out, t.SouthTexture);
        *out++ = '\t'; out = PutNumber(out, t.EastTexture);
        *out++ = '\t'; out = PutNumber(out, t.WestTexture);
        *out++ = '\t'; out = PutFlag(out, t.Invis);
        *out++ = '\t'; out = PutFlag(out, t.Indes);
    } else {
        *out++ = '0';
        *out++ = '\t'; out = PutNumber(out, t.TopTexture);
        *out++ = '\t'; out = PutNumber(out, t.PowerType);
        *out++ = '\t'; out = PutFlag(out, t.Spawn);
        *out++ = '\t'; out = PutFlag(out, t.Flag);
        *out++ = '\t'; out = PutFlag(out, t.Team);
        *out++ = '\t'; out = PutFlag(out, t.Ice); // Ice before Lava, as the game reads them
        *out++ = '\t'; out = PutFlag(out, t.Lava);
        *out++ = '\t'; out = PutFlag(out, t.Turret);
        *out++ = '\t'; out = PutFlag(out, t.Burst);
    }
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

std::string FormatHeader(const MapFileView& map)
{
    std::string header;
    auto line = [&header](std::string_view text) {
        header += text;
        header += "\r\n";
    };
    line(map.Name);
    line(std::to_string(map.Tiles.Width()));
    line(std::to_string(map.Tiles.Height()));
    line(map.CaptureTheFlag ? "1" : "0");
    line("");
    line(std::to_string(map.Textures.size()));
    for (const std::string_view texture : map.Textures)
        line(texture);
    line("");
    return header;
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

// Two formatting threads take blocks in turn; this thread writes the
// formatted blocks in file order. A few slots bound the memory used.
void WriteCellsParallel(ByteSink& sink, const TileGrid& grid, ProgressSink* progress)
{
    struct Slot {
        std::vector<char> Bytes;
        std::size_t Size = 0;
        std::size_t Block = ~std::size_t{0}; // which block the slot holds, when ready
    };
    const std::size_t total = grid.CellCount();
    const std::size_t blocks = (total + CellsPerBlock - 1) / CellsPerBlock;
    std::vector<Slot> slots(SlotCount);
    for (Slot& slot : slots)
        slot.Bytes.resize(CellsPerBlock * MaxCellLineBytes);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t written = 0; // blocks written so far
    bool stop = false;

    auto formatter = [&](std::size_t firstBlock) {
        for (std::size_t block = firstBlock; block < blocks; block += 2) {
            Slot& slot = slots[block % SlotCount];
            {
                std::unique_lock lock(mutex);
                // The slot is free once the block that used it before is written.
                changed.wait(lock, [&] { return stop || written + SlotCount > block; });
                if (stop)
                    return;
            }
            const std::size_t first = block * CellsPerBlock;
            const std::size_t count = std::min(CellsPerBlock, total - first);
            const std::size_t size = FormatBlock(grid.Data() + first, count, slot.Bytes.data());
            {
                std::lock_guard lock(mutex);
                slot.Size = size;
                slot.Block = block;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> formatters;
    std::exception_ptr failure;
    try {
        formatters.emplace_back(formatter, 0);
        formatters.emplace_back(formatter, 1);
        for (std::size_t block = 0; block < blocks; ++block) {
            CheckProgress(progress, block * CellsPerBlock, total);
            Slot& slot = slots[block % SlotCount];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slot.Block == block; });
            }
            sink.Write(slot.Bytes.data(), slot.Size);
            {
                std::lock_guard lock(mutex);
                ++written;
            }
            changed.notify_all();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        stop = true; // formatters waiting for a slot give up
    }
    changed.notify_all();
    for (std::thread& thread : formatters)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

std::uint64_t WriterMemoryBytes(std::size_t cells)
{
    const std::size_t slots = cells >= ParallelThreshold ? SlotCount : 1;
    return slots * std::min(cells, CellsPerBlock) * MaxCellLineBytes;
}

std::string FormatCellLine(const TTile& tile)
{
    char buffer[MaxCellLineBytes];
    return std::string(buffer, FormatCell(buffer, tile));
}

void WriteMapFile(ByteSink& sink, const MapFileView& map, ProgressSink* progress)
{
    RequireMemory(WriterMemoryBytes(map.Tiles.CellCount()), "the writer's buffers");
    const std::string header = FormatHeader(map);
    sink.Write(header.data(), header.size());
    if (map.Tiles.CellCount() >= ParallelThreshold)
        WriteCellsParallel(sink, map.Tiles, progress);
    else
        WriteCellsSerial(sink, map.Tiles, progress);
    CheckProgress(progress, map.Tiles.CellCount(), map.Tiles.CellCount());
}

} // namespace talvor
