#pragma once

// Two maps compared as they stream, the whole of what `diff` finds: the
// headers, then the cells, side by side for maps of the same size or, for
// maps of different sizes, through the offset where the resize put OLD
// (found from the cells unless it is given). Values out, for a listener; no
// grid is held, whatever the maps' size.

#include "mapcompare/MapDiff.h"
#include "mapcompare/ResizeAlignment.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapHeader.h"
#include "mapdata/TTile.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace talvor {

// Where OLD lies in NEW, for maps compared through an offset.
struct DiffAlignment {
    std::optional<CellOffset> Offset; // nothing: it cannot be told
    std::string Anchors;              // the anchors of one resize that give it; empty when none does
    bool Given = false;               // given by the caller, not found in the cells
};

// What the comparison counted, and how far each file's cells went.
struct DiffCounts {
    std::size_t Header = 0;     // header fields that differ (name, size, capture-the-flag)
    std::size_t Textures = 0;   // texture positions that differ
    bool Compared = false;      // the cells were compared
    std::uint64_t Changed = 0;  // cells that differ
    std::uint64_t Listed = 0;   // of those, the ones the listener heard
    std::uint64_t Cells = 0;    // cells compared
    std::uint64_t OnlyOld = 0;  // through an offset: cells only one map holds
    std::uint64_t OnlyNew = 0;
    bool Aligned = false;       // compared through an offset
    CellsEnd OldEnd, NewEnd;
};

struct MapComparisonOptions {
    // How many changed cells the listener hears one by one; the rest are
    // counted.
    std::uint64_t Listed = std::numeric_limits<std::uint64_t>::max();
    // Where OLD lies in NEW; by default found from the cells, for maps of
    // different sizes. An offset of 0,0 for maps of the same size compares
    // them side by side.
    std::optional<CellOffset> Offset;
    // The listener hears each of NEW's cells (NewCell), to draw it, besides
    // the changed ones; maps of the same size are then read on one thread.
    bool EveryCell = false;
};

// Hears what the comparison finds, in this order: the headers, then the
// cells in NEW's file order.
class MapComparisonListener {
public:
    virtual ~MapComparisonListener() = default;
    // What differs before the cells, and where OLD lies in NEW when the maps
    // are compared through an offset (nothing when they are compared side by
    // side). The headers are the streams'.
    virtual void Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                         const DiffAlignment* alignment) = 0;
    // A cell that differs, at X,Y of NEW (the first Listed of them).
    virtual void Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now) = 0;
    // With EveryCell: each of NEW's cells, and whether it differs from OLD's.
    virtual void NewCell(std::int32_t x, std::int32_t y, const TTile& now, bool changed);
};

// Compares OLD with NEW, both streams with none of their cells read yet,
// and reads them to their ends (maps of different sizes more than once,
// through further streams over the same bytes). Throws the MapFileError of
// a map that is refused, after what was heard before it; for maps of
// different sizes OLD is read through before the listener hears anything,
// so a refused OLD is told first.
DiffCounts CompareMapStreams(MapCellStream& old, MapCellStream& now, const MapComparisonOptions& options,
                             MapComparisonListener& listener);

} // namespace talvor
