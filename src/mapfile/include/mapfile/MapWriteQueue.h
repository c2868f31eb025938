#pragma once

// Pieces of a map file written in file order by a thread of its own, a few
// blocks behind whoever gives them, so that reading and writing overlap.

#include "mapfile/ByteIO.h"
#include "mapdata/TTile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace talvor {

class MapWriteQueue {
public:
    explicit MapWriteQueue(ByteSink& sink);
    // Drops what is still queued: the writing is not wanted.
    ~MapWriteQueue();
    MapWriteQueue(const MapWriteQueue&) = delete;
    MapWriteQueue& operator=(const MapWriteQueue&) = delete;

    // Each waits while the queue is full, and throws what the writing has
    // failed with.
    void Text(std::string text);
    // Cells written as the editor writes them, formatted on the writing
    // thread so that the caller goes on meanwhile.
    void Cells(std::span<const TTile> cells);
    // The same taking the block; SpareCells() gives one written before to
    // fill again, when there is one (a fresh block of megabytes costs more
    // in page faults than its cells take to fill), else an empty one.
    void Cells(std::vector<TTile> cells);
    std::vector<TTile> SpareCells();
    // The bytes [from, to) of `file`, which hold whole cells, up to their
    // last token (`to` may lie after white space that follows it), then a
    // line end, as after any cell line.
    void Bytes(const MapBytes& file, std::uint64_t from, std::uint64_t to);

    // Waits until everything queued is written; throws what the writing
    // failed with.
    void Finish();

    // Memory the queue holds at most, with a batch of a cell stream's cells
    // being formatted.
    static std::uint64_t MemoryBytes();

private:
    class Worker;
    std::unique_ptr<Worker> Writing;
};

} // namespace talvor
