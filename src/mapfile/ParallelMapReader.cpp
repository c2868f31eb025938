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
#include "ParallelMapReader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

// Line ends in [data, data + size).
std::uint64_t CountLineEndsIn(const char* data, std::size_t size)
{
    std::uint64_t count = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    // 16 bytes at a time: each LF adds one to its byte lane (as 0 - (-1));
    // the lanes are summed before any of them can pass 255.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (size - at >= 16) {
        const std::size_t rounds = std::min<std::size_t>((size - at) / 16, 255);
        __m128i lanes = zero;
        for (std::size_t r = 0; r < rounds; ++r, at += 16)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)),
                                                         lineFeed));
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    return count + static_cast<std::uint64_t>(std::count(data + at, data + size, '\n'));
}

std::uint64_t CountLineEnds(const MapBytes& file, std::uint64_t from, std::uint64_t to)
{
    const std::unique_ptr<ByteSource> source = file.Range(from, to - from);
    std::vector<char> buffer(1u << 18);
    std::uint64_t count = 0;
    for (;;) {
        const std::size_t n = source->Read(buffer.data(), buffer.size());
        if (n == 0)
            return count;
        count += CountLineEndsIn(buffer.data(), n);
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

std::uint64_t CellLineToken(const MapBytes& file, std::uint64_t cellStart, std::uint64_t index)
{
    if (index == 0)
        return FirstTokenFrom(file, cellStart);
    const std::unique_ptr<ByteSource> source = file.Range(cellStart, file.Size() - cellStart);
    std::vector<char> buffer(1u << 18);
    std::uint64_t at = cellStart, left = index; // line ends still to pass
    for (;;) {
        const std::size_t n = source->Read(buffer.data(), buffer.size());
        if (n == 0)
            return file.Size();
        const std::uint64_t here = CountLineEndsIn(buffer.data(), n);
        if (here >= left) {
            const char* p = buffer.data();
            for (;; ++p) {
                p = static_cast<const char*>(std::memchr(p, '\n', n - static_cast<std::size_t>(p - buffer.data())));
                if (--left == 0)
                    return FirstTokenFrom(file, at + static_cast<std::uint64_t>(p - buffer.data()) + 1);
            }
        }
        left -= here;
        at += n;
    }
}

namespace {

// What the planning thread tells this one, and this one's answer.
class SplitHandoff {
public:
    enum class Verdict { Pending, Go, Abandon };

    void Publish(const CellSplit& split, bool usable)
    {
        {
            std::lock_guard lock(Mutex);
            Split = split;
            Usable = usable;
        }
        Planned.store(true, std::memory_order_release);
        Changed.notify_all();
    }
    bool IsPlanned() const { return Planned.load(std::memory_order_acquire); }
    void WaitForPlan()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return IsPlanned(); });
    }
    // Valid once planned.
    const CellSplit& Plan() const { return Split; }
    bool PlanUsable() const { return Usable; }

    void Decide(Verdict verdict)
    {
        {
            std::lock_guard lock(Mutex);
            if (Answer != Verdict::Pending)
                return;
            Answer = verdict;
        }
        Changed.notify_all();
    }
    Verdict WaitForVerdict()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Answer != Verdict::Pending; });
        return Answer;
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::atomic<bool> Planned{false};
    CellSplit Split;
    bool Usable = false;
    Verdict Answer = Verdict::Pending;
};

// How many cells this thread reads between two looks at whether the split
// is planned: a millisecond or so.
constexpr std::size_t HeadSlice = 1u << 16;

} // namespace

CellRun ReadCellsInTwo(TokenReader& reader, const MapBytes& file, TileGrid& grid, std::uint64_t cellStart,
                       ProgressSink* progress, CellPaths paths, const PhaseClock& clock)
{
    const std::uint64_t size = file.Size();
    const std::size_t cellCount = grid.CellCount();
    // The split lies at or after the first line end after the middle, so
    // this thread may read up to the middle before it is known.
    const std::uint64_t middle = cellStart + (size - cellStart) / 2;
    const std::uint64_t headStart = reader.Offset();

    SharedProgress shared(progress, size - headStart);
    SplitHandoff handoff;
    CellRun tail;
    std::exception_ptr planFailure, tailFailure;
    std::thread helper([&] {
        CellSplit split;
        try {
            split = PlanCellSplit(file, cellStart);
        } catch (...) {
            planFailure = std::current_exception();
            handoff.Publish(split, false);
            return;
        }
        clock.Mark(&MapReadPhases::Split);
        const bool usable = split.Usable(cellCount, size);
        handoff.Publish(split, usable);
        if (!usable || handoff.WaitForVerdict() != SplitHandoff::Verdict::Go)
            return;
        try {
            const std::unique_ptr<ByteSource> source = file.Range(split.Token, size - split.Token);
            TokenReader tailReader(*source, split.Token, TokenReader::BufferFor(size - split.Token));
            ThreadProgress mine(shared, shared.Second, split.Token);
            tail = ParseCells(tailReader, grid, static_cast<std::size_t>(split.Index), cellCount, NoStopOffset, &mine,
                              size, paths);
        } catch (...) {
            tailFailure = std::current_exception();
        }
        clock.Mark(&MapReadPhases::Tail);
    });
    auto stopHelper = [&] {
        shared.Stop.store(true);
        handoff.Decide(SplitHandoff::Verdict::Abandon);
        helper.join();
    };

    CellRun head;
    bool splitHolds = false;
    bool helperReads = false;
    std::size_t splitIndex = cellCount;
    try {
        ThreadProgress mine(shared, shared.First, headStart);
        // In slices bounded by the middle until the split is planned; then
        // the helper may start if this thread has not passed its cell.
        head.Next = 1;
        while (!handoff.IsPlanned()) {
            const std::size_t limit = std::min(cellCount, head.Next + HeadSlice);
            head = ReadOn(head, [&] { return ParseCells(reader, grid, head.Next, limit, middle, &mine, size, paths); });
            if (head.EarlyEnd || head.Next == cellCount)
                break;
            if (head.Next < limit) // at the middle: nothing to do but wait
                handoff.WaitForPlan();
        }
        if (!head.EarlyEnd && head.Next < cellCount) {
            handoff.WaitForPlan();
            const CellSplit& split = handoff.Plan();
            helperReads = handoff.PlanUsable() && head.Next <= split.Index;
            handoff.Decide(helperReads ? SplitHandoff::Verdict::Go : SplitHandoff::Verdict::Abandon);
            if (helperReads) {
                splitIndex = static_cast<std::size_t>(split.Index);
                head = ReadOn(head, [&] {
                    return ParseCells(reader, grid, head.Next, splitIndex, split.Token, &mine, size, paths);
                });
                splitHolds = head.Next == splitIndex && !head.EarlyEnd && reader.SkipSpace()
                    && reader.Offset() == split.Token;
            }
        } else {
            handoff.Decide(SplitHandoff::Verdict::Abandon);
        }
    } catch (...) {
        stopHelper();
        throw;
    }
    clock.Mark(&MapReadPhases::Head);

    if (splitHolds) {
        helper.join();
        if (planFailure)
            std::rethrow_exception(planFailure);
        // A refusal in the second half learns where the first half's cells
        // stopped standing one a line.
        return ReadOn(head, [&] {
            if (tailFailure)
                std::rethrow_exception(tailFailure);
            return tail;
        });
    }
    stopHelper();
    if (planFailure)
        std::rethrow_exception(planFailure);
    // The guess was wrong: undo what the helper wrote and read on alone from
    // where this thread stands.
    if (helperReads)
        grid.ResetCellsFrom(splitIndex);
    if (head.EarlyEnd || head.Next == cellCount)
        return head;
    return ReadOn(head, [&] { return ParseCells(reader, grid, head.Next, cellCount, NoStopOffset, progress, size, paths); });
}

} // namespace talvor
