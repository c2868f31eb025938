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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvor {

// The three maps open as streams (BASE only when there is one), with their
// texture names for conflict lines.
struct Sides {
    Sides(const MergeSources& sources, bool withBase);
    const MergeSources& Sources;
    std::optional<MapCellStream> Base;
    MapCellStream Ours, Theirs;
    std::optional<TextureNames> BaseNames;
    TextureNames OursNames, TheirsNames;

    // "conflict: ours CELL, theirs CELL, base CELL": each side's cell in its
    // own texture names; a side without the cell (none in BASE, or cut by a
    // resize) as `missing`.
    std::string CellConflict(const TTile* base, const TTile* ours, const TTile* theirs,
                             const char* missing = "(none)") const;
    // Every stream read to its end held all its cells.
    void RequireWhole() const;
};

// A stream that ended before all its cells cannot be merged: the cells it
// lacks would read as changes to their reset contents.
void RequireWhole(const MapCellStream& stream, const std::string& name);

// "X,Y"; with the cell's place before a resize, "X,Y (was x,y)".
std::string Where(std::int32_t x, std::int32_t y);
std::string Where(std::int32_t x, std::int32_t y, std::int32_t wasX, std::int32_t wasY);

void Count(CellOutcome outcome, MergeCounts& counts);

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

// One map's cells, read ahead.
class ReadAheadCursor {
public:
    explicit ReadAheadCursor(MapCellStream& stream);
    ~ReadAheadCursor();
    ReadAheadCursor(const ReadAheadCursor&) = delete;
    ReadAheadCursor& operator=(const ReadAheadCursor&) = delete;
    bool Done() const { return At >= Now.Cells[0].size(); }
    const TTile& Cell() const { return Now.Cells[0][At]; }
    std::int32_t X() const { return static_cast<std::int32_t>(Index / Height); }
    std::int32_t Y() const { return static_cast<std::int32_t>(Index % Height); }
    void Next()
    {
        ++Index;
        if (++At >= Now.Cells[0].size())
            TakeNext();
    }

private:
    void TakeNext();
    std::unique_ptr<BatchReader> Ahead;
    std::uint64_t Height;
    std::uint64_t Index = 0;
    ReadBatch Now;
    std::size_t At = 0;
};

// Two maps of one size read side by side (MapCellGroup), ahead: where their
// files hold the same bytes, the cells are parsed once.
class PairCursor {
public:
    PairCursor(MapCellStream& first, MapCellStream& second, const MapCellGroup::Tuning& tuning);
    ~PairCursor();
    PairCursor(const PairCursor&) = delete;
    PairCursor& operator=(const PairCursor&) = delete;
    bool Done() const { return At >= Now.Cells[0].size(); }
    const TTile& First() const { return Now.Cells[0][At]; }
    const TTile& Second() const { return Now.Cells[Now.Same ? 0 : 1][At]; }
    // Whether the two files hold the same bytes for this cell.
    bool Same() const { return Now.Same; }
    std::int32_t X() const { return static_cast<std::int32_t>(Index / Height); }
    std::int32_t Y() const { return static_cast<std::int32_t>(Index % Height); }
    void Next()
    {
        ++Index;
        if (++At >= Now.Cells[0].size())
            TakeNext();
    }

private:
    void TakeNext();
    MapCellGroup Group;
    std::unique_ptr<BatchReader> Ahead;
    std::uint64_t Height;
    std::uint64_t Index = 0;
    ReadBatch Now;
    std::size_t At = 0;
};

// Merged cells gathered for the target in batches.
class MergedCells {
public:
    explicit MergedCells(MergeTarget& target) : Target(target) {}
    void Add(const TTile& cell, bool conflict);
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
    virtual ~CellWalk() = default;
    virtual bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener) = 0;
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
