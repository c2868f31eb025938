#include "mapfile/MapCellHalves.h"

#include "ParallelMapReader.h"
#include "mapfile/MapFileIO.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace talvor {

namespace {

// Gives the stream's cells to `sink` up to cell `end`, or until `stop` is set.
void ReadTo(MapCellStream& stream, std::uint64_t end, const MapCellHalves::Sink& sink,
            const std::atomic<bool>* stop = nullptr)
{
    while (stream.Position() < end && !(stop && stop->load(std::memory_order_relaxed))) {
        const std::uint64_t first = stream.Position();
        const auto most = static_cast<std::size_t>(std::min<std::uint64_t>(end - first, MapCellStream::BatchCells));
        const std::span<const TTile> cells = stream.Next(most);
        if (cells.empty())
            return;
        sink(first, cells);
    }
}

} // namespace

// The second half: it plans the split, then reads from it on its own thread.
class MapCellHalves::SecondHalf {
public:
    SecondHalf(MapCellStream& whole, const Sink& sink) : Whole(whole), Gather(sink), Worker([this] { Work(); }) {}
    ~SecondHalf() { Stop(); }

    // Waits for the plan; false when there is no usable split.
    bool WaitForPlan(std::uint64_t& index)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Planned; });
        index = Split.Index;
        return Usable;
    }
    // Whether the first half, standing after the cell before the split,
    // finds the next token where the split put it.
    bool Holds(MapCellStream& head) const { return !head.EndedEarly() && head.NextTokenOffset() == Split.Token; }
    // Waits until the second half is read; throws its refusal, if any.
    MapCellStream& Finish()
    {
        Worker.join();
        if (Failure)
            std::rethrow_exception(Failure);
        return *Stream;
    }
    void Stop()
    {
        StopFlag.store(true);
        if (Worker.joinable())
            Worker.join();
    }

private:
    void Work()
    {
        try {
            const CellSplit split = PlanCellSplit(Whole.Bytes(), Whole.CellStart());
            const bool usable = split.Usable(Whole.CellCount(), Whole.Bytes().Size());
            {
                std::lock_guard lock(Mutex);
                Planned = true;
                Usable = usable;
                Split = split;
            }
            Changed.notify_all();
            if (!usable)
                return;
            Stream.emplace(Whole, split.Token, split.Index);
            ReadTo(*Stream, Whole.CellCount(), Gather, &StopFlag);
        } catch (...) {
            Failure = std::current_exception();
            std::lock_guard lock(Mutex);
            Planned = true; // a failed plan is no plan
        }
        Changed.notify_all();
    }

    MapCellStream& Whole;
    const Sink& Gather;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Planned = false, Usable = false;
    CellSplit Split;
    std::atomic<bool> StopFlag {false};
    std::exception_ptr Failure;
    std::optional<MapCellStream> Stream;
    std::thread Worker; // last: starts once the rest is made
};

MapCellHalves::MapCellHalves(MapCellStream& stream, std::uint64_t twoThreadBytes)
    : Head(stream), TwoThreadFrom(twoThreadBytes), Last(&stream)
{
}

MapCellHalves::~MapCellHalves() = default;

bool MapCellHalves::Run(const Sink& first, const Sink& second)
{
    const std::uint64_t cells = Head.CellCount();
    const std::uint64_t size = Head.Bytes().Size();
    const std::uint64_t cellBytes = size - std::min(size, Head.CellStart());
    if (cellBytes < TwoThreadFrom || cells < 4 || Head.Position() != 0) {
        ReadTo(Head, cells, first);
        return false;
    }
    try {
        Tail = std::make_unique<SecondHalf>(Head, second);
    } catch (const std::system_error&) {
        // No thread for the second half: one reads the whole.
        ReadTo(Head, cells, first);
        return false;
    }
    try {
        // Until the split is known, the first quarter is safe to read.
        ReadTo(Head, cells / 4, first);
        std::uint64_t split = 0;
        if (Tail->WaitForPlan(split) && Head.Position() <= split) {
            ReadTo(Head, split, first);
            if (Head.Position() == split && Tail->Holds(Head)) {
                Held = true;
                try {
                    Last = &Tail->Finish();
                } catch (const MapFileError& error) {
                    // A refusal in the second half, where the first half's
                    // cells may have stopped standing one a line already.
                    throw WithCellsOffLines(error, Head.OffTheirLines().Line);
                }
                return true;
            }
        }
        Tail->Stop();
    } catch (...) {
        Tail->Stop();
        throw;
    }
    ReadTo(Head, cells, first);
    return false;
}

CellsOffLines MapCellHalves::OffTheirLines()
{
    // The first half's place comes first in file order; the second half
    // begins at a line's first token, as the whole stream finds it there.
    const CellsOffLines head = Head.OffTheirLines();
    return head.Line != 0 || !Held ? head : Last->OffTheirLines();
}

} // namespace talvor
