// Reading a large map file with two threads.
//
// A token stream has no safe split points in general (a cell is 8 or 10
// tokens, decided by its first), so the split is a guess that is checked:
// the helper takes the first line that starts after the middle of the cell
// list, assumes the file has one cell a line (as the editor writes it) and
// counts the line ends before it to know which cell that line holds. This
// thread reads the cells before it; the guess was right exactly when this
// thread, after the cell before, finds the next cell's first token at that
// line's first token. Otherwise the helper is stopped and this thread reads
// the rest itself, so every file reads exactly as with one thread.
#include "MapReader.h"

#include "CellParser.h"
#include "TokenReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <future>
#include <new>
#include <system_error>
#include <thread>

namespace talvor {

namespace {

constexpr std::uint64_t ParallelMinimumBytes = 32u << 20;

// Progress of both threads added up, and the helper's stop switch.
class SharedProgress : public ProgressSink {
public:
    SharedProgress(ProgressSink* user, std::uint64_t total) : User(user), Total(total) {}

    bool Report(std::uint64_t, std::uint64_t) override { return true; }

    bool Update(std::atomic<std::uint64_t>& mine, std::uint64_t done)
    {
        mine.store(done, std::memory_order_relaxed);
        if (Stop.load(std::memory_order_relaxed))
            return false;
        if (User && !User->Report(First.load() + Second.load(), Total)) {
            Stop.store(true);
            return false;
        }
        return true;
    }

    ProgressSink* User;
    std::uint64_t Total;
    std::atomic<std::uint64_t> First{0};
    std::atomic<std::uint64_t> Second{0};
    std::atomic<bool> Stop{false};
};

// The progress sink one thread sees: its own bytes, relative to where it began.
class ThreadProgress : public ProgressSink {
public:
    ThreadProgress(SharedProgress& shared, std::atomic<std::uint64_t>& mine, std::uint64_t origin)
        : Shared(shared), Mine(mine), Origin(origin) {}
    bool Report(std::uint64_t done, std::uint64_t) override { return Shared.Update(Mine, done - Origin); }

private:
    SharedProgress& Shared;
    std::atomic<std::uint64_t>& Mine;
    std::uint64_t Origin;
};

// Offset of the first byte that is not white space at or after `from`;
// `end` when only white space follows.
std::uint64_t FirstTokenFrom(int fd, const std::string& path, std::uint64_t from, std::uint64_t end)
{
    FdSource source(fd, path, static_cast<std::int64_t>(from), end - from);
    TokenReader reader(source, from, 1u << 16);
    return reader.SkipSpace() ? reader.Offset() : end;
}

std::uint64_t CountLineEnds(int fd, const std::string& path, std::uint64_t from, std::uint64_t to)
{
    FdSource source(fd, path, static_cast<std::int64_t>(from), to - from);
    std::unique_ptr<char[]> buffer(new char[1u << 20]);
    std::uint64_t count = 0;
    for (;;) {
        const std::size_t n = source.Read(buffer.get(), 1u << 20);
        if (n == 0)
            return count;
        count += static_cast<std::uint64_t>(std::count(buffer.get(), buffer.get() + n, '\n'));
    }
}

// Offset just past the first LF at or after `from` (or `end`).
std::uint64_t PastNextLineEnd(int fd, const std::string& path, std::uint64_t from, std::uint64_t end)
{
    FdSource source(fd, path, static_cast<std::int64_t>(from), end - from);
    char buffer[1u << 16];
    std::uint64_t at = from;
    for (;;) {
        const std::size_t n = source.Read(buffer, sizeof buffer);
        if (n == 0)
            return end;
        if (const void* lf = std::memchr(buffer, '\n', n))
            return at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - buffer) + 1;
        at += n;
    }
}

struct HelperOutcome {
    CellRun Run;
    std::exception_ptr Failure;
};

// Memory the reader itself holds besides the grid and the names: the
// token buffers of both threads and the planner's.
constexpr std::uint64_t ReaderBufferBytes = 3u << 20;

// The read; `needed` learns what the map will take once the header is known.
MapReadResult ReadAll(int fd, const std::string& path, std::uint64_t size, ProgressSink* progress,
                      std::string& needed)
{
    FdSource source(fd, path, 0, size);
    TokenReader reader(source);
    MapHeader header = ReadMapHeader(reader);
    needed = "a map of " + std::to_string(header.Width) + " x " + std::to_string(header.Height) + " cells: it needs "
        + MegabytesText(TileGrid::BytesFor(header.Width, header.Height) + header.Textures.MemoryBytes()
                        + ReaderBufferBytes);
    const bool hasCells = reader.SkipSpace();
    const std::uint64_t cellStart = reader.Offset();
    const FirstCell first = ReadFirstCell(reader, header);
    const std::size_t cellCount = static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height);
    const bool twoThreads = hasCells && !first.Run.EarlyEnd && size - cellStart >= ParallelMinimumBytes
        && cellCount >= 1024;

    // Where the helper would start, and which cell it takes that line to
    // hold: worked out on another thread while this one makes the grid
    // (both take a few tenths of a second on the largest maps).
    struct SplitPlan {
        std::uint64_t Token = 0;
        std::uint64_t Index = 0;
    } plan;
    std::exception_ptr planFailure;
    std::thread planner;
    if (twoThreads) {
        planner = std::thread([&] {
            try {
                const std::uint64_t line = PastNextLineEnd(fd, path, cellStart + (size - cellStart) / 2, size);
                plan.Token = FirstTokenFrom(fd, path, line, size);
                plan.Index = plan.Token < size ? CountLineEnds(fd, path, cellStart, line) : 0;
            } catch (...) {
                planFailure = std::current_exception();
            }
        });
    }
    MapReadResult result;
    TileGrid& grid = result.Map.Tiles;
    try {
        grid = TileGrid::CreateReset(header.Width, header.Height);
    } catch (...) {
        if (planner.joinable())
            planner.join();
        throw;
    }
    if (planner.joinable())
        planner.join();
    if (planFailure)
        std::rethrow_exception(planFailure);
    StoreFirstCell(grid, first);
    result.Map.Name = std::move(header.Name);
    result.Map.Textures = std::move(header.Textures);
    result.Map.CaptureTheFlag = header.CaptureTheFlag;

    auto finish = [&](const CellRun& run) {
        result.EarlyEnd = run.EarlyEnd;
        result.CellsRead = run.Next;
        result.PartialCell = run.PartialCell;
        return std::move(result);
    };

    if (first.Run.EarlyEnd)
        return finish(first.Run);
    if (!twoThreads || plan.Token >= size || plan.Index <= 1 || plan.Index >= cellCount)
        return finish(ParseCells(reader, grid, 1, cellCount, NoStopOffset, progress, size));
    const std::uint64_t splitToken = plan.Token;
    const std::size_t split = static_cast<std::size_t>(plan.Index);

    SharedProgress shared(progress, size - cellStart);
    HelperOutcome helper;
    std::thread worker([&] {
        try {
            FdSource tail(fd, path, static_cast<std::int64_t>(splitToken), size - splitToken);
            TokenReader tailReader(tail, splitToken);
            ThreadProgress mine(shared, shared.Second, splitToken);
            helper.Run = ParseCells(tailReader, grid, split, cellCount, NoStopOffset, &mine, size);
        } catch (...) {
            helper.Failure = std::current_exception();
        }
    });
    auto stopHelper = [&] {
        shared.Stop.store(true);
        if (worker.joinable())
            worker.join();
    };

    CellRun head;
    bool splitHolds = false;
    try {
        ThreadProgress mine(shared, shared.First, cellStart);
        head = ParseCells(reader, grid, 1, split, splitToken, &mine, size);
        splitHolds = head.Next == split && !head.EarlyEnd && reader.SkipSpace() && reader.Offset() == splitToken;
    } catch (...) {
        stopHelper();
        throw;
    }

    if (splitHolds) {
        worker.join();
        if (helper.Failure)
            std::rethrow_exception(helper.Failure);
        return finish(helper.Run);
    }

    // The guess was wrong: undo what the helper wrote and read on alone from
    // where this thread stands.
    stopHelper();
    grid.ResetCellsFrom(split);
    return finish(ParseCells(reader, grid, head.Next, cellCount, NoStopOffset, progress, size));
}

} // namespace

MapReadResult ReadMapFileFd(int fd, const std::string& path, std::uint64_t size, ProgressSink* progress)
{
    std::string needed = "the map's header: it needs " + MegabytesText(ReaderBufferBytes);
    // Large blocks are checked before they are taken (the grid); what is
    // left to fail here are small ones and the threads' stacks.
    try {
        return ReadAll(fd, path, size, progress, needed);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("Not enough memory to read " + needed);
    } catch (const std::system_error& error) {
        if (!IsMemoryShortage(error))
            throw;
        throw NotEnoughMemory("Not enough memory to read " + needed + " (" + error.what() + ")");
    }
}

} // namespace talvor
