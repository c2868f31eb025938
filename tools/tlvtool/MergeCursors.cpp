// Ways of reading a merge's maps cell by cell: two side by side, or one read
// ahead on a thread of its own.
#include "MergeParts.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace talvor {

// Now is filled by calling Group.Next(), so the class must declare Group before it: members are
// initialised in the order of declaration.
PairCursor::PairCursor(MapCellStream& first, MapCellStream& second, const MapCellGroup::Tuning& tuning)
    : Group({&first, &second}, tuning), Height(static_cast<std::uint64_t>(first.Header().Height)), Now(Group.Next())
{
}

void PairCursor::Next()
{
    ++Index;
    // The first map's batch decides when both move on, so At counts through the two batches
    // together. With 4 cells in a batch, the fourth call fetches the next one.
    if (++At >= Now.Cells[0].size()) {
        Now = Group.Next();
        At = 0;
    }
}

// Reads batches into buffers of its own, a few ahead of the cursor.
class ReadAheadCursor::Reader {
public:
    // From here the stream belongs to the reading thread; it must outlive the Reader.
    explicit Reader(MapCellStream& stream) : Stream(stream), Thread([this] { Read(); }) {}
    ~Reader()
    {
        {
            // Set under the lock, so that Read cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Changed.notify_all();
        // Waits for a batch being read to end, since Read looks at Stopping only between batches.
        Thread.join();
    }

    // The next batch (empty after the last), or the stream's refusal.
    std::vector<TTile> Take(std::vector<TTile> done)
    {
        std::unique_lock lock(Mutex);
        // Hands the used buffer back for its memory; the cursor's first call has none to give.
        if (done.capacity() > 0)
            Free.push_back(std::move(done));
        Changed.notify_all();
        Changed.wait(lock, [&] { return !Ready.empty() || Failure || Finished; });
        // Batches come before a failure, so the cells read ahead of a refusal are still delivered.
        if (!Ready.empty()) {
            std::vector<TTile> batch = std::move(Ready.front());
            Ready.pop_front();
            Changed.notify_all();
            return batch;
        }
        if (Failure)
            std::rethrow_exception(Failure);
        return {};
    }

private:
    // Bounds memory: a new batch is begun only while fewer than three wait, so those waiting and
    // the one being filled never pass three.
    static constexpr std::size_t Ahead = 3;

    void Read()
    {
        try {
            for (;;) {
                std::vector<TTile> buffer;
                {
                    std::unique_lock lock(Mutex);
                    Changed.wait(lock, [&] { return Stopping || Ready.size() < Ahead; });
                    if (Stopping)
                        return;
                    if (!Free.empty()) {
                        buffer = std::move(Free.back());
                        Free.pop_back();
                    }
                }
                // Read without the lock, so the cursor can take ready batches meanwhile.
                const std::span<const TTile> cells = Stream.Next();
                if (cells.empty())
                    break;
                // Copied because the span is the stream's own and the next call may reuse its
                // memory.
                buffer.assign(cells.begin(), cells.end());
                {
                    std::lock_guard lock(Mutex);
                    Ready.push_back(std::move(buffer));
                }
                Changed.notify_all();
            }
            std::lock_guard lock(Mutex);
            Finished = true;
        } catch (...) {
            // An exception must not leave a thread's function, or the program ends; it is kept for
            // Take to throw on the cursor's thread.
            std::lock_guard lock(Mutex);
            Failure = std::current_exception();
        }
        Changed.notify_all();
    }

    MapCellStream& Stream;
    std::mutex Mutex;
    // Shared by both threads for every change of state, hence notify_all throughout.
    std::condition_variable Changed;
    std::deque<std::vector<TTile>> Ready;
    std::vector<std::vector<TTile>> Free;
    std::exception_ptr Failure;
    bool Finished = false;
    bool Stopping = false;
    std::thread Thread; // last: it starts once the rest is ready
};

ReadAheadCursor::ReadAheadCursor(MapCellStream& stream)
    : Ahead(std::make_unique<Reader>(stream)), Height(static_cast<std::uint64_t>(stream.Header().Height))
{
    Take();
}

// Defined here because Reader is a complete type only in this file.
ReadAheadCursor::~ReadAheadCursor() = default;

void ReadAheadCursor::Take()
{
    // The finished batch goes back as a spare buffer in the same call that brings the next one.
    Cells = Ahead->Take(std::move(Cells));
    At = 0;
}

void ReadAheadCursor::Next()
{
    ++Index;
    if (++At >= Cells.size())
        Take();
}

} // namespace talvor
