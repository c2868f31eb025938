#pragma once

// Where a resize put the old map in the new one, found from the two maps'
// contents: any offset, since two resizes in a row give offsets no single
// anchor does. merge moves the other side's changes by it, and diff compares
// maps of different sizes through it.
//
// How it is found:
//  1. Both maps are read to their ends (on two threads), each cell turned
//     into a key of what the file stores, textures by name. Each map's own
//     border is left aside: `resize --ring` walls the new one whatever lay
//     there, and the old one is what a designer opens after growing a map.
//  2. Runs of one and of three cells down a column are hashed; on a large
//     map only those whose hash falls in a fixed share are kept, the same
//     share in both maps, so memory stays bounded whatever the size.
//  3. A run that occurs at most a few times in each map is distinctive; each
//     such run of the new map votes for the offsets that carry the old
//     map's runs of the same content onto it. Plain floor, repeated walls
//     and regular patterns occur too often to vote.
//  4. The offset with the most votes is taken only when it explains most of
//     the new map's distinctive runs on its own, is far ahead of the next,
//     and rests on things that lie apart (one moved thing cannot decide).
//     Otherwise nothing is found, and the callers say they cannot tell.

#include "mapfile/MapCellStream.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// NEW's cell (x + Dx, y + Dy) is OLD's cell (x, y).
struct CellOffset {
    std::int32_t Dx = 0;
    std::int32_t Dy = 0;
    friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

// Where OLD lies in NEW, and the anchors of one `resize` that would put it
// there (empty when none would: several resizes, or a given offset).
struct ResizeFit {
    CellOffset Offset;
    std::string Anchors; // "center", "n, center or s"
};

// The anchors of one resize of a map of `oldWidth` x `oldHeight` to
// `newWidth` x `newHeight` that give `offset`; empty when none does.
std::string AnchorsGiving(const CellOffset& offset, std::int32_t oldWidth, std::int32_t oldHeight,
                          std::int32_t newWidth, std::int32_t newHeight);

// The fit with its anchors named, for an offset found or given.
ResizeFit FitOf(const CellOffset& offset, const MapHeader& old, const MapHeader& resized);

// Reads `old` and `resized` to their ends and finds where the resize put
// OLD's cells; nothing when the contents do not tell. Throws the
// MapFileError of a map that is refused (OLD's first).
std::optional<ResizeFit> FindResizeOffset(MapCellStream& old, MapCellStream& resized);

// "3,-2": an offset as the messages give it.
std::string OffsetText(const CellOffset& offset);

// "anchor center", or "offset 3,-2" where no anchor gives it.
std::string FitText(const ResizeFit& fit);

} // namespace talvor
