// Ways of reading a merge's maps cell by cell: two side by side, or one read
// ahead on a thread of its own.
#include "MergeParts.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace talvor {

// Fills batches on a thread of its own, a few ahead of the one taking them.
class BatchReader {
public:
    // `fill` reads the next batch into its argument; false after the last.
    // Where the system starts no thread, the batches are read as they are
    // taken.
    explicit BatchReader(std::function<bool(ReadBatch&)> fill) : Fill(std::move(fill))
    {
        try {
            Thread = std::thread([this] { Read(); });
        } catch (const std::system_error&) {
        }
    }
    ~BatchReader()
    {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Changed.notify_all();
        if (Thread.joinable())
            Thread.join();
    }

    // The next batch (empty after the last), or the reading's refusal;
    // `done` is the batch taken before, whose memory is used again.
    ReadBatch Take(ReadBatch done)
    {
        if (!Thread.joinable()) {
            ReadBatch batch = std::move(done);
            return Fill(batch) ? batch : ReadBatch {};
        }
        std::unique_lock lock(Mutex);
        Free.push_back(std::move(done));
        Changed.notify_all();
        Changed.wait(lock, [&] { return !Ready.empty() || Failure || Finished; });
        if (!Ready.empty()) {
            ReadBatch batch = std::move(Ready.front());
            Ready.pop_front();
            Changed.notify_all();
            return batch;
        }
        if (Failure)
            std::rethrow_exception(Failure);
        return {};
    }

private:
    static constexpr std::size_t Ahead = 3;

    void Read()
    {
        try {
            for (;;) {
                ReadBatch batch;
                {
                    std::unique_lock lock(Mutex);
                    Changed.wait(lock, [&] { return Stopping || Ready.size() < Ahead; });
                    if (Stopping)
                        return;
                    if (!Free.empty()) {
                        batch = std::move(Free.back());
                        Free.pop_back();
                    }
                }
                if (!Fill(batch))
                    break;
                {
                    std::lock_guard lock(Mutex);
                    Ready.push_back(std::move(batch));
                }
                Changed.notify_all();
            }
            std::lock_guard lock(Mutex);
            Finished = true;
        } catch (...) {
            std::lock_guard lock(Mutex);
            Failure = std::current_exception();
        }
        Changed.notify_all();
    }

    std::function<bool(ReadBatch&)> Fill;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<ReadBatch> Ready;
    std::vector<ReadBatch> Free;
    std::exception_ptr Failure;
    bool Finished = false;
    bool Stopping = false;
    std::thread Thread; // last: it starts once the rest is ready (none: read as taken)
};

ReadAheadCells::ReadAheadCells(std::int32_t height) : Height(static_cast<std::uint64_t>(height)) {}

// The reader stops (its thread joined) before the batches it fills go.
ReadAheadCells::~ReadAheadCells() = default;

void ReadAheadCells::Start(std::function<bool(ReadBatch&)> fill)
{
    Ahead = std::make_unique<BatchReader>(std::move(fill));
    Now = Ahead->Take({});
}

void ReadAheadCells::Stop()
{
    Ahead.reset();
}

void ReadAheadCells::TakeNext()
{
    Now = Ahead->Take(std::move(Now));
    At = 0;
}

ReadAheadCursor::ReadAheadCursor(MapCellStream& stream) : ReadAheadCells(stream.Header().Height)
{
    Start([&stream](ReadBatch& batch) {
        const std::span<const TTile> cells = stream.Next();
        batch.Cells[0].assign(cells.begin(), cells.end());
        return !cells.empty();
    });
}

PairCursor::PairCursor(MapCellStream& first, MapCellStream& second, const MapCellGroup::Tuning& tuning)
    : ReadAheadCells(first.Header().Height), Group({&first, &second}, tuning)
{
    Start([this](ReadBatch& batch) {
        const MapCellGroup::Batch cells = Group.Next();
        // Where the files hold the same bytes the cells are the same.
        batch.Same = cells.Same;
        for (std::size_t map = 0; map < (cells.Same ? 1 : batch.Cells.size()); ++map)
            batch.Cells[map].assign(cells.Cells[map].begin(), cells.Cells[map].end());
        return !cells.Empty();
    });
}

} // namespace talvor
