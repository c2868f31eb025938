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
#include "CellParser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

namespace talvor {

namespace {

// Progress of both threads added up, and the helper's stop switch.
class SharedProgress {
public:
    SharedProgress(ProgressSink* user, std::uint64_t total) : User(user), Total(total) {}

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
// the file's size when only white space follows.
std::uint64_t FirstTokenFrom(const MapBytes& file, std::uint64_t from)
{
    const std::unique_ptr<ByteSource> source = file.Range(from, file.Size() - from);
    TokenReader reader(*source, from, TokenReader::BufferFor(file.Size() - from));
    return reader.SkipSpace() ? reader.Offset() : file.Size();
}

std::uint64_t CountLineEnds(const MapBytes& file, std::uint64_t from, std::uint64_t to)
{
    const std::unique_ptr<ByteSource> source = file.Range(from, to - from);
    char buffer[1u << 16];
    std::uint64_t count = 0;
    for (;;) {
        const std::size_t n = source->Read(buffer, sizeof buffer);
        if (n == 0)
            return count;
        count += static_cast<std::uint64_t>(std::count(buffer, buffer + n, '\n'));
    }
}

// Offset just past the first LF at or after `from` (or the file's size).
std::uint64_t PastNextLineEnd(const MapBytes& file, std::uint64_t from)
{
    const std::unique_ptr<ByteSource> source = file.Range(from, file.Size() - from);
    char buffer[1u << 16];
    std::uint64_t at = from;
    for (;;) {
        const std::size_t n = source->Read(buffer, sizeof buffer);
        if (n == 0)
            return file.Size();
        if (const void* lf = std::memchr(buffer, '\n', n))
            return at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - buffer) + 1;
        at += n;
    }
}

} // namespace

CellSplit PlanCellSplit(const MapBytes& file, std::uint64_t cellStart)
{
    const std::uint64_t size = file.Size();
    CellSplit split;
    const std::uint64_t line = PastNextLineEnd(file, cellStart + (size - cellStart) / 2);
    split.Token = FirstTokenFrom(file, line);
    split.Index = split.Token < size ? CountLineEnds(file, cellStart, line) : 0;
    return split;
}

CellRun ReadCellsInTwo(TokenReader& reader, const MapBytes& file, TileGrid& grid, const CellSplit& split,
                       ProgressSink* progress)
{
    const std::uint64_t size = file.Size();
    const std::size_t cellCount = grid.CellCount();
    const std::uint64_t splitToken = split.Token;
    const std::size_t splitIndex = static_cast<std::size_t>(split.Index);
    const std::uint64_t cellStart = reader.Offset();

    SharedProgress shared(progress, size - cellStart);
    CellRun tail;
    std::exception_ptr tailFailure;
    std::thread helper([&] {
        try {
            const std::unique_ptr<ByteSource> source = file.Range(splitToken, size - splitToken);
            TokenReader tailReader(*source, splitToken, TokenReader::BufferFor(size - splitToken));
            ThreadProgress mine(shared, shared.Second, splitToken);
            tail = ParseCells(tailReader, grid, splitIndex, cellCount, NoStopOffset, &mine, size);
        } catch (...) {
            tailFailure = std::current_exception();
        }
    });
    auto stopHelper = [&] {
        shared.Stop.store(true);
        helper.join();
    };

    CellRun head;
    bool splitHolds = false;
    try {
        ThreadProgress mine(shared, shared.First, cellStart);
        head = ParseCells(reader, grid, 1, splitIndex, splitToken, &mine, size);
        splitHolds = head.Next == splitIndex && !head.EarlyEnd && reader.SkipSpace() && reader.Offset() == splitToken;
    } catch (...) {
        stopHelper();
        throw;
    }

    if (splitHolds) {
        helper.join();
        if (tailFailure)
            std::rethrow_exception(tailFailure);
        return tail;
    }

    // The guess was wrong: undo what the helper wrote and read on alone from
    // where this thread stands.
    stopHelper();
    grid.ResetCellsFrom(splitIndex);
    if (head.EarlyEnd)
        return head;
    return ParseCells(reader, grid, head.Next, cellCount, NoStopOffset, progress, size);
}

} // namespace talvor
