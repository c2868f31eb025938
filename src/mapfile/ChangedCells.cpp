#include "mapfile/ChangedCells.h"

#include "mapfile/MapFileIO.h"

#include "ParallelMapReader.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace talvor {

namespace {

// Gives each changed cell of the pair's next batches to `emit`, until the
// pair's end or until `stop` is set.
template <typename Emit> void WalkChanges(MapCellPair& pair, Emit&& emit, const std::atomic<bool>* stop = nullptr)
{
    for (MapCellPair::Batch batch; !(stop && stop->load(std::memory_order_relaxed)) && !(batch = pair.Next()).Empty();) {
        if (batch.Same)
            continue;
        for (std::size_t i = 0; i < batch.New.size(); ++i)
            if (!(batch.Old[i] == batch.New[i]))
                emit(CellChange{batch.First + i, batch.Old[i], batch.New[i]});
    }
}

} // namespace

// The second half, compared on its own thread into a bounded queue, which
// the calling thread empties once the first half has confirmed the split.
class ChangedCellWalk::SecondHalf {
public:
    SecondHalf(MapCellStream& old, MapCellStream& now, const ChangedCellOptions& options)
        : Old(old), New(now), Options(options), Worker([this] { Work(); })
    {
    }
    ~SecondHalf() { Stop(); }

    // Waits for the plan; false when there is no usable split.
    bool WaitForPlan(std::uint64_t& index)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Planned; });
        index = SplitIndex;
        return Usable;
    }
    bool IsPlanned()
    {
        std::lock_guard lock(Mutex);
        return Planned;
    }
    // Whether the first half, standing after the cell before the split,
    // finds the next tokens where the split put them.
    bool Holds(MapCellStream& oldHead, MapCellStream& newHead) const
    {
        return !oldHead.EndedEarly() && !newHead.EndedEarly() && newHead.NextTokenOffset() == NewToken
            && oldHead.NextTokenOffset() == OldToken;
    }
    // Gives the queued changes, and those that follow, to `list` until the
    // second half is done; then throws its refusal, if any. Returns how many
    // cells of the second half differ.
    std::uint64_t Drain(const std::function<void(const CellChange&)>& list)
    {
        std::vector<CellChange> taken;
        for (;;) {
            bool done = false;
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [&] { return !Queue.empty() || Done; });
                taken.swap(Queue);
                done = Done && taken.empty();
            }
            Changed.notify_all();
            if (done)
                break;
            for (const CellChange& change : taken)
                list(change);
            taken.clear();
        }
        Worker.join();
        if (Failure)
            std::rethrow_exception(Failure);
        return Count;
    }
    void Stop()
    {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
            StopFlag.store(true);
        }
        Changed.notify_all();
        if (Worker.joinable())
            Worker.join();
    }
    const MapCellStream& OldEnd() const { return *OldTail; }
    const MapCellStream& NewEnd() const { return *NewTail; }

private:
    struct Stopped {};

    void Work()
    {
        try {
            const CellSplit split = PlanCellSplit(New.Bytes(), New.CellStart());
            const std::uint64_t cells = New.CellCount();
            std::uint64_t oldToken = Old.Bytes().Size();
            const bool usable = split.Usable(cells, New.Bytes().Size())
                && (oldToken = CellLineToken(Old.Bytes(), Old.CellStart(), split.Index)) < Old.Bytes().Size();
            {
                std::lock_guard lock(Mutex);
                Planned = true;
                Usable = usable;
                SplitIndex = split.Index;
                NewToken = split.Token;
                OldToken = oldToken;
            }
            Changed.notify_all();
            if (!usable)
                return Finish();
            OldTail.emplace(Old, OldToken, SplitIndex);
            NewTail.emplace(New, NewToken, SplitIndex);
            MapCellPair pair(*OldTail, *NewTail, Options.Tuning);
            WalkChanges(pair, [&](const CellChange& change) {
                // Past what the caller lists, changes are only counted.
                if (Count++ >= Options.Listed)
                    return;
                Pending.push_back(change);
                if (Pending.size() >= std::min<std::size_t>(HandOverChanges, Options.QueuedChanges))
                    HandOver();
            }, &StopFlag);
            HandOver();
        } catch (const Stopped&) {
        } catch (...) {
            Failure = std::current_exception();
            try {
                HandOver(); // the changes before the refusal
            } catch (const Stopped&) {
            }
        }
        Finish();
    }
    // Moves the changes found so far to the queue, in chunks so that the
    // two threads meet rarely; waits while the queue is full.
    void HandOver()
    {
        if (Pending.empty())
            return;
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] {
            return Queue.empty() || Queue.size() + Pending.size() <= Options.QueuedChanges || Stopping;
        });
        if (Stopping)
            throw Stopped {};
        const bool wake = Queue.empty();
        Queue.insert(Queue.end(), Pending.begin(), Pending.end());
        Pending.clear();
        lock.unlock();
        if (wake)
            Changed.notify_all();
    }
    void Finish()
    {
        {
            std::lock_guard lock(Mutex);
            Done = true;
            Planned = true; // a failed plan is no plan
        }
        Changed.notify_all();
    }

    MapCellStream& Old;
    MapCellStream& New;
    const ChangedCellOptions& Options;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Planned = false, Usable = false, Done = false, Stopping = false;
    std::atomic<bool> StopFlag{false};
    std::uint64_t SplitIndex = 0, NewToken = 0, OldToken = 0;
    std::vector<CellChange> Queue;
    std::vector<CellChange> Pending; // found by the worker, not yet queued
    static constexpr std::size_t HandOverChanges = 4096;
    std::exception_ptr Failure;
    std::uint64_t Count = 0; // changes found, listed or not
    std::optional<MapCellStream> OldTail, NewTail;
    std::thread Worker; // last: starts once the rest is made
};

ChangedCellWalk::ChangedCellWalk(MapCellStream& old, MapCellStream& now, const ChangedCellOptions& options)
    : Old(old), New(now), Options(options), OldLast(&old), NewLast(&now)
{
}

ChangedCellWalk::~ChangedCellWalk() = default;

std::uint64_t ChangedCellWalk::Run(const std::function<void(const CellChange&)>& changed)
{
    std::uint64_t count = 0;
    auto list = [&](const CellChange& change) {
        if (count++ < Options.Listed)
            changed(change);
    };
    const std::uint64_t cells = New.CellCount();
    MapCellPair head(Old, New, Options.Tuning);
    const std::uint64_t cellBytes = New.Bytes().Size() - std::min(New.Bytes().Size(), New.CellStart());
    if (cellBytes < Options.TwoThreadBytes || cells < 4 || New.Position() != 0 || Old.Position() != 0) {
        WalkChanges(head, list);
        return count;
    }
    try {
        Tail = std::make_unique<SecondHalf>(Old, New, Options);
    } catch (const std::system_error&) {
        // No thread for the second half: one walks the whole.
        WalkChanges(head, list);
        return count;
    }
    try {
        // Until the split is known, the first quarter is safe to read.
        head.SetEnd(cells / 4);
        WalkChanges(head, list);
        std::uint64_t split = 0;
        if (Tail->WaitForPlan(split) && head.Position() <= split) {
            head.SetEnd(split);
            WalkChanges(head, list);
            if (head.Position() == split && Tail->Holds(Old, New)) {
                Held = true;
                // The second half's count includes the changes it queued.
                const std::uint64_t first = count;
                std::uint64_t second = 0;
                try {
                    second = Tail->Drain(list);
                } catch (const MapFileError& error) {
                    // A refusal in the second half, where the refused file's
                    // cells may have stopped standing one a line already.
                    MapCellStream* refused = error.RefusedBytes == &Old.Bytes() ? &Old
                                          : error.RefusedBytes == &New.Bytes() ? &New : nullptr;
                    if (!refused)
                        throw;
                    throw WithCellsOffLines(error, refused->OffTheirLines().Line);
                }
                OldLast = &Tail->OldEnd();
                NewLast = &Tail->NewEnd();
                return first + second;
            }
        }
        Tail->Stop();
    } catch (...) {
        Tail->Stop();
        throw;
    }
    head.SetEnd(cells);
    WalkChanges(head, list);
    return count;
}

} // namespace talvor
