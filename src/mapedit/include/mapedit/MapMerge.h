#pragma once

// The three-way merge of maps behind `tlvtool merge` and `merge-git`: the
// header (name, capture-the-flag, texture list), then the cells, streamed
// side by side when the three maps have one size.

#include "mapfile/ByteIO.h"
#include "mapfile/MapCellGroup.h"
#include "mapedit/MergeConflict.h"
#include "mapedit/MergeTarget.h"
#include "mapcompare/ResizeAlignment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace talvor {

// One of the three maps: its bytes, and what messages call it.
struct MergeSource {
    const MapBytes& Bytes;
    std::string Name;
};

struct MergeSources {
    MergeSource Base, Ours, Theirs;
};

// The largest given offset either way: beyond it no cell of BASE lands in
// any map.
inline constexpr std::int32_t MostMergeOffset = 2 * 9999;

struct MergeOptions {
    bool PreferTheirs = false; // a conflict keeps THEIRS' side rather than OURS'
    MapCellGroup::Tuning Tuning; // how the files are read side by side (tests make it small)
    // Where the side that resized put BASE (both sides, when both did),
    // rather than what the cells tell.
    std::optional<CellOffset> Offset;
};

// What the merged map took from where.
struct MergeCounts {
    std::uint64_t Ours = 0;      // cells only OURS changed
    std::uint64_t Theirs = 0;    // cells only THEIRS changed
    std::uint64_t Alike = 0;     // cells both changed to the same cell
    std::uint64_t Conflicts = 0; // cells and header values both changed differently
};

// Hears each conflict as the merge finds it, in the order of the merged
// file: the whole map's and the header's first, then the cells'.
using MergeListener = std::function<void(const MergeConflict& conflict)>;

// Thrown when an offset is given (MergeOptions::Offset) for three maps of one
// size: no side resized, so there is nothing it could say.
class OffsetWithoutResize : public std::runtime_error {
public:
    OffsetWithoutResize(std::int32_t width, std::int32_t height)
        : std::runtime_error("an offset was given, but all three maps are " + std::to_string(width) + " x "
                             + std::to_string(height) + ", so no side resized"),
          Width(width), Height(height)
    {
    }
    std::int32_t Width, Height;
};

// Merges OURS and THEIRS, the two sides changed from BASE, into `target`;
// the result is always a whole map. Throws MapFileError when a file is
// refused or ended before all its cells (a merge would take the cells it
// lacks for changes), NotEnoughMemory when what it holds (buffers, the
// alignment's samples) will not fit.
MergeCounts MergeMaps(const MergeSources& sources, const MergeOptions& options, MergeTarget& target,
                      const MergeListener& listener);

} // namespace talvor
