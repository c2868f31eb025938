#pragma once

// The parts of a merge that its ways of walking the cells share: the maps
// open as streams, the conflict lines, the counts, and the walks themselves.
// Only the merge's own files see this.

#include "CellMerge.h"
#include "mapcompare/CellWords.h"
#include "mapedit/MapMerge.h"
#include "mapcompare/ResizeAlignment.h"
#include "TextureMerge.h"

#include "mapfile/MapCellGroup.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvor {

// Why a side lacks a cell in a conflict.
enum class LackedCell { NotInBase, CutByResize };

// Whether the maps are opened with BASE or without it.
enum class BaseStream { Left, Opened };

// The three maps open as streams (BASE only when it is opened), with their
// texture names for conflicts.
struct Sides {
    Sides(const MergeSources& sources, BaseStream base);
    const MergeSources& Sources;
    std::optional<MapCellStream> Base;
    MapCellStream Ours, Theirs;
    std::optional<TextureNames> BaseNames;
    TextureNames OursNames, TheirsNames;

    // A conflict over a cell: each side's cell (nothing where the side lacks
    // it, as BASE does when both added the map), with its texture names.
    MergeConflict CellConflict(const MergePlace& place, const TTile* base, const TTile* ours, const TTile* theirs,
                               LackedCell lacked = LackedCell::NotInBase) const;
    // Every stream read to its end held all its cells.
    void RequireWhole() const;
};

// A stream that ended before all its cells cannot be merged: the cells it
// lacks would read as changes to their reset contents.
void RequireWhole(const MapCellStream& stream, const std::string& name);

// The step every walk takes for a cell that both sides hold: the merged
// cell, counted, a texture the merged list removed noted, and a conflict
// reported with its place. Written once, for the three walks.
class CellStep {
public:
    CellStep(const Sides& maps, const MergeOptions& options, const TextureMerge& textures, MergeCounts& counts,
             const MergeListener* listener)
        : Maps(maps), Prefer(PreferredOf(options.PreferTheirs)), Textures(textures), Counts(counts),
          Listener(listener)
    {
    }
    // BASE's cell `base` and the two sides' at `place` (THEIRS' numbered by
    // its own list) into `merged`.
    CellOutcome Merge(const MergePlace& place, const TTile& base, const TTile& ours, const TTile& theirs,
                      TTile& merged);
    // A cell the kept side holds and a resize cut: a change to it is a
    // conflict, as it has nowhere to go.
    void Cut(const MergePlace& place, const TTile& base, const TTile& kept, CellOutcome keptSide);
    // A cell only the resized side holds (the resize made it), in the merged
    // numbering.
    TTile Made(const TTile& cell, CellOutcome resizedSide);
    // Cells all three hold alike, as the files hold them.
    void Unchanged(std::span<const TTile> cells);
    // Whether a merged cell uses a texture the merged list removed.
    bool UsesRemoved() const { return Removed; }

private:
    const Sides& Maps;
    Preferred Prefer;
    const TextureMerge& Textures;
    MergeCounts& Counts;
    const MergeListener* Listener;
    bool Removed = false;
};

// Which of the texture positions `among` (ascending) the cells `stream`
// has left to give use; reads it to its end.
std::vector<std::int32_t> TexturesUsed(MapCellStream& stream, const std::vector<std::int32_t>& among);

// One stream's cells one at a time, with their places.
class CellCursor {
public:
    explicit CellCursor(MapCellStream& stream);
    bool Done() const { return At >= Cells.size(); }
    const TTile& Cell() const { return Cells[At]; }
    std::int32_t X() const { return static_cast<std::int32_t>(Index / Height); }
    std::int32_t Y() const { return static_cast<std::int32_t>(Index % Height); }
    std::uint64_t Position() const { return Index; }
    void Next();
    // Reads the stream to its end.
    void Finish();

private:
    MapCellStream& Stream;
    std::uint64_t Height;
    std::uint64_t Index = 0;
    std::span<const TTile> Cells;
    std::size_t At = 0;
};

// Cells read ahead on a thread of their own, a batch at a time: one map's
// or two maps' side by side. Refusals come at the batch they stop, as from
// the reading itself.
struct ReadBatch {
    std::array<std::vector<TTile>, 2> Cells;
    bool Same = false; // two maps whose files hold the same bytes for these cells
};
class BatchReader;

// Cells read ahead, one at a time, with their places.
class ReadAheadCells {
public:
    ReadAheadCells(const ReadAheadCells&) = delete;
    ReadAheadCells& operator=(const ReadAheadCells&) = delete;
    bool Done() const { return At >= Now.Cells[0].size(); }
    std::int32_t X() const { return static_cast<std::int32_t>(Index / Height); }
    std::int32_t Y() const { return static_cast<std::int32_t>(Index % Height); }
    void Next()
    {
        ++Index;
        if (++At >= Now.Cells[0].size())
            TakeNext();
    }

protected:
    explicit ReadAheadCells(std::int32_t height);
    ~ReadAheadCells();
    // Starts reading ahead with `fill` (see BatchReader), and stops it: a
    // class whose members `fill` uses stops it before they go.
    void Start(std::function<bool(ReadBatch&)> fill);
    void Stop();
    ReadBatch Now;
    std::size_t At = 0;

private:
    void TakeNext();
    std::unique_ptr<BatchReader> Ahead;
    std::uint64_t Height;
    std::uint64_t Index = 0;
};

// One map's cells, read ahead.
class ReadAheadCursor : public ReadAheadCells {
public:
    explicit ReadAheadCursor(MapCellStream& stream);
    const TTile& Cell() const { return Now.Cells[0][At]; }
};

// Two maps of one size read side by side (MapCellGroup), ahead: where their
// files hold the same bytes, the cells are parsed once.
class PairCursor : public ReadAheadCells {
public:
    PairCursor(MapCellStream& first, MapCellStream& second, const MapCellGroup::Tuning& tuning);
    ~PairCursor() { Stop(); }
    const TTile& First() const { return Now.Cells[0][At]; }
    const TTile& Second() const { return Now.Cells[Now.Same ? 0 : 1][At]; }
    // Whether the two files hold the same bytes for this cell.
    bool Same() const { return Now.Same; }

private:
    MapCellGroup Group;
};

// Merged cells gathered for the target in batches.
class MergedCells {
public:
    explicit MergedCells(MergeTarget& target) : Target(target) {}
    void Add(const TTile& cell, CellOutcome outcome);
    void Flush();

private:
    MergeTarget& Target;
    std::uint64_t First = 0;
    std::vector<TTile> Cells;
    std::vector<bool> Conflicts;
};

// One pass over the cells: into `target`, telling `listener` (when there is
// one) each conflict. Returns whether a merged cell uses a texture the merged
// list removed.
class CellWalk {
public:
    CellWalk(const MergeSources& sources, const MergeOptions& options, const TextureMerge& textures)
        : Maps(sources, BaseStream::Opened), Options(options), Textures(textures)
    {
    }
    virtual ~CellWalk() = default;
    virtual bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener) = 0;

protected:
    // The three maps, opened anew for each walk.
    Sides Maps;
    const MergeOptions& Options;
    const TextureMerge& Textures;
};

// Three maps of one size, streamed side by side.
std::unique_ptr<CellWalk> SameSizeWalk(const MergeSources& sources, const MergeOptions& options,
                                       const TextureMerge& textures);

// Where the resized map or maps put BASE's cells.
struct ResizePlan {
    bool OursResized = false, TheirsResized = false;
    CellOffset Offset;
};

// One side or both resized: all three streamed, BASE's cells met where the
// resize put them.
std::unique_ptr<CellWalk> ResizedWalk(const MergeSources& sources, const MergeOptions& options,
                                      const TextureMerge& textures, const ResizePlan& plan);

} // namespace talvor
