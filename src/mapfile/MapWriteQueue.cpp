#include "mapfile/MapWriteQueue.h"

#include "mapfile/CellFields.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapNames.h"
#include "mapfile/MapWriter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "system/Threads.h"
#include <vector>

namespace talvor {

namespace {

// Text waiting to be written at most; the reading stops while there is more.
constexpr std::size_t QueuedBytes = 8u << 20;
// Bytes copied from a file at a time.
constexpr std::size_t CopyBlock = 1u << 20;
// Cells formatted into one block of text, and the blocks of text waiting
// for the last stage at most.
constexpr std::size_t TextBlockCells = 1u << 14;
constexpr std::size_t TextBlocks = 4;

// The last stage: blocks of bytes written to the sink in the order given,
// on a thread of its own, so that formatting the next cells and writing the
// last ones (where the system spends its time on the file's pages) overlap.
class WriteThread : public ByteSink {
public:
    struct Block {
        std::vector<char> Bytes;
        std::size_t Used = 0;
    };

    explicit WriteThread(ByteSink& sink) : Sink(sink), Thread(StartThread([this] { Run(); })) {}
    ~WriteThread() override
    {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Changed.notify_all();
        Thread.join();
    }

    // A block written before (or a new one) with room for `size` bytes.
    Block Take(std::size_t size)
    {
        Block block;
        {
            std::lock_guard lock(Mutex);
            if (!Spare.empty()) {
                block = std::move(Spare.back());
                Spare.pop_back();
            }
        }
        if (block.Bytes.size() < size)
            block.Bytes.resize(size);
        block.Used = 0;
        return block;
    }
    // Waits while TextBlocks wait; throws what the writing failed with.
    void Put(Block block)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Queue.size() < TextBlocks || Failure; });
        if (Failure)
            std::rethrow_exception(Failure);
        Queue.push_back(std::move(block));
        lock.unlock();
        Changed.notify_all();
    }
    void Write(const char* data, std::size_t size) override
    {
        Block block = Take(size);
        std::copy(data, data + size, block.Bytes.data());
        block.Used = size;
        Put(std::move(block));
    }
    void Finish()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return (Queue.empty() && !Busy) || Failure; });
        if (Failure)
            std::rethrow_exception(Failure);
    }

private:
    void Run()
    {
        for (;;) {
            Block block;
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [&] { return !Queue.empty() || Stopping; });
                if (Stopping)
                    return;
                block = std::move(Queue.front());
                Queue.pop_front();
                Busy = true;
            }
            std::exception_ptr failed;
            try {
                Sink.Write(block.Bytes.data(), block.Used);
            } catch (...) {
                failed = std::current_exception();
            }
            {
                std::lock_guard lock(Mutex);
                Busy = false;
                if (failed) {
                    Failure = failed;
                    Queue.clear();
                }
                // Small blocks (text, copied bytes) are not worth keeping.
                if (block.Bytes.size() >= TextBlockCells * MaxCellLineBytes)
                    Spare.push_back(std::move(block));
            }
            Changed.notify_all();
        }
    }

    ByteSink& Sink;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<Block> Queue;
    std::vector<Block> Spare;
    bool Busy = false;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::thread Thread; // last: starts once the rest is made
};

} // namespace

class MapWriteQueue::Worker {
public:
    explicit Worker(ByteSink& sink) : Sink(sink), Copy(CopyBlock), Thread(StartThread([this] { Run(); })) {}
    ~Worker()
    {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Changed.notify_all();
        Thread.join();
    }

    void Text(std::string text)
    {
        Push(Piece{std::move(text), {}, nullptr, 0, 0});
    }
    std::vector<TTile> SpareCells()
    {
        std::lock_guard lock(Mutex);
        if (Spare.empty())
            return {};
        std::vector<TTile> block = std::move(Spare.back());
        Spare.pop_back();
        return block;
    }
    void Cells(std::vector<TTile> cells) { Push(Piece{{}, std::move(cells), nullptr, 0, 0}); }
    void Bytes(const MapBytes& file, std::uint64_t from, std::uint64_t to) { Push(Piece{{}, {}, &file, from, to}); }

    // Waits until everything queued is written; throws what the writing
    // failed with.
    void Finish()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return (Queue.empty() && !Busy) || Failure; });
        if (Failure)
            std::rethrow_exception(Failure);
        lock.unlock();
        Sink.Finish();
    }

private:
    struct Piece {
        std::string Text;
        std::vector<TTile> Cells;
        const MapBytes* File;
        std::uint64_t From, To;
        std::size_t Queued() const { return Text.size() + Cells.size() * sizeof(TTile); }
    };

    void Push(Piece piece)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Waiting + piece.Queued() <= QueuedBytes || Queue.empty() || Failure; });
        if (Failure)
            std::rethrow_exception(Failure);
        Waiting += piece.Queued();
        Queue.push_back(std::move(piece));
        lock.unlock();
        Changed.notify_all();
    }

    void Run()
    {
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [&] { return !Queue.empty() || Stopping; });
                if (Stopping)
                    return; // what is left is not wanted: the work that gave it failed
                piece = std::move(Queue.front());
                Queue.pop_front();
                Busy = true;
            }
            try {
                Write(piece);
            } catch (...) {
                std::lock_guard lock(Mutex);
                Failure = std::current_exception();
                Queue.clear();
            }
            {
                std::lock_guard lock(Mutex);
                Busy = false;
                Waiting -= std::min(Waiting, piece.Queued());
                if (piece.Cells.capacity() > 0)
                    Spare.push_back(std::move(piece.Cells));
            }
            Changed.notify_all();
        }
    }

    void Write(const Piece& piece)
    {
        if (!piece.Cells.empty()) {
            const std::span<const TTile> cells = piece.Cells;
            for (std::size_t first = 0; first < cells.size(); first += TextBlockCells) {
                const std::span<const TTile> part = cells.subspan(first, std::min(TextBlockCells, cells.size() - first));
                WriteThread::Block block = Sink.Take(TextBlockCells * MaxCellLineBytes);
                block.Used = FormatCellLines(part, block.Bytes.data());
                Sink.Put(std::move(block));
            }
            return;
        }
        if (!piece.File) {
            Sink.Write(piece.Text.data(), piece.Text.size());
            return;
        }
        // The shared cells' bytes up to their last token, then a line end,
        // as after any cell line.
        const std::uint64_t to = LastTokenEnd(*piece.File, piece.From, piece.To);
        std::unique_ptr<ByteSource> source = piece.File->Range(piece.From, to - piece.From);
        for (std::size_t n; (n = source->Read(Copy.data(), Copy.size())) > 0;)
            Sink.Write(Copy.data(), n);
        Sink.Write("\r\n", 2);
    }

    // Where the last token in [from, to) ends: the range may end with white
    // space after it.
    std::uint64_t LastTokenEnd(const MapBytes& file, std::uint64_t from, std::uint64_t to)
    {
        constexpr std::uint64_t Look = 4096;
        while (to > from) {
            const std::uint64_t start = std::max(from, to > Look ? to - Look : 0);
            const std::size_t length = Read(file, start, to - start);
            for (std::size_t i = length; i > 0; --i)
                if (!IsTokenSpace(static_cast<unsigned char>(Copy[i - 1])))
                    return start + i;
            to = start;
        }
        return from;
    }
    std::size_t Read(const MapBytes& file, std::uint64_t from, std::uint64_t length)
    {
        std::unique_ptr<ByteSource> source = file.Range(from, length);
        std::size_t got = 0;
        for (std::size_t n; got < length && (n = source->Read(Copy.data() + got, static_cast<std::size_t>(length) - got)) > 0;)
            got += n;
        return got;
    }

    WriteThread Sink;
    std::vector<char> Copy;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<Piece> Queue;
    std::vector<std::vector<TTile>> Spare; // blocks of cells written, to be filled again
    std::size_t Waiting = 0; // bytes of text queued
    bool Busy = false;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::thread Thread; // last: starts once the rest is made
};

MapWriteQueue::MapWriteQueue(ByteSink& sink) : Writing(std::make_unique<Worker>(sink)) {}

MapWriteQueue::~MapWriteQueue() = default;

void MapWriteQueue::Text(std::string text)
{
    Writing->Text(std::move(text));
}

std::vector<TTile> MapWriteQueue::SpareCells()
{
    return Writing->SpareCells();
}

void MapWriteQueue::Cells(std::vector<TTile> cells)
{
    Writing->Cells(std::move(cells));
}

void MapWriteQueue::Cells(std::span<const TTile> cells)
{
    std::vector<TTile> block = Writing->SpareCells();
    block.assign(cells.begin(), cells.end());
    Writing->Cells(std::move(block));
}

void MapWriteQueue::Bytes(const MapBytes& file, std::uint64_t from, std::uint64_t to)
{
    Writing->Bytes(file, from, to);
}

void MapWriteQueue::Finish()
{
    Writing->Finish();
}

std::uint64_t MapWriteQueue::MemoryBytes()
{
    return QueuedBytes + CopyBlock + MapCellStream::BatchCells * sizeof(TTile)
           + (TextBlocks + 2) * TextBlockCells * MaxCellLineBytes;
}

} // namespace talvor
