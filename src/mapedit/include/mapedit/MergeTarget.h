#pragma once

// Where a merged map goes, piece by piece in file order: the header first,
// then its cells, those every file holds alike as the bytes that hold them.

#include "mapfile/ByteIO.h"
#include "mapfile/MapHeader.h"
#include "mapfile/MapWriteQueue.h"
#include "mapdata/TTile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace talvor {

class MergeTarget {
public:
    virtual ~MergeTarget() = default;
    virtual void Begin(const MapHeader& header) = 0;
    // Cells every file holds alike: `cells`, which the bytes [from, to) of
    // `file` hold (`to` may lie after white space that follows the last).
    virtual void Shared(std::uint64_t first, std::span<const TTile> cells, const MapBytes& file, std::uint64_t from,
                        std::uint64_t to) = 0;
    // Merged cells, and which of them are conflicts.
    virtual void Cells(std::uint64_t first, std::span<const TTile> cells, const std::vector<bool>& conflicts) = 0;
    // Every cell has been given.
    virtual void End() = 0;
};

// Nothing is kept: for a pass that only learns what the merge will find.
class NoTarget : public MergeTarget {
public:
    void Begin(const MapHeader&) override {}
    void Shared(std::uint64_t, std::span<const TTile>, const MapBytes&, std::uint64_t, std::uint64_t) override {}
    void Cells(std::uint64_t, std::span<const TTile>, const std::vector<bool>&) override {}
    void End() override {}
};

// Writes the merged map in the map file format: the header and the merged
// cells as the editor writes them, the shared cells as their bytes stand (in
// files the editor wrote, the same bytes), through a MapWriteQueue.
class MapFileTarget : public MergeTarget {
public:
    explicit MapFileTarget(ByteSink& sink);
    ~MapFileTarget() override;
    void Begin(const MapHeader& header) override;
    void Shared(std::uint64_t first, std::span<const TTile> cells, const MapBytes& file, std::uint64_t from,
                std::uint64_t to) override;
    void Cells(std::uint64_t first, std::span<const TTile> cells, const std::vector<bool>& conflicts) override;
    // Waits for the writing and throws what it failed with.
    void End() override;

    // Memory the writing holds at most.
    static std::uint64_t MemoryBytes();

private:
    std::unique_ptr<MapWriteQueue> Writing;
};

// Gives every piece to each of several targets.
class TargetsOf : public MergeTarget {
public:
    explicit TargetsOf(std::vector<MergeTarget*> targets) : Targets(std::move(targets)) {}
    void Begin(const MapHeader& header) override
    {
        for (MergeTarget* target : Targets)
            target->Begin(header);
    }
    void Shared(std::uint64_t first, std::span<const TTile> cells, const MapBytes& file, std::uint64_t from,
                std::uint64_t to) override
    {
        for (MergeTarget* target : Targets)
            target->Shared(first, cells, file, from, to);
    }
    void Cells(std::uint64_t first, std::span<const TTile> cells, const std::vector<bool>& conflicts) override
    {
        for (MergeTarget* target : Targets)
            target->Cells(first, cells, conflicts);
    }
    void End() override
    {
        for (MergeTarget* target : Targets)
            target->End();
    }

private:
    std::vector<MergeTarget*> Targets;
};

} // namespace talvor
