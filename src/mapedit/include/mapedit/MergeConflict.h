#pragma once

// What a merge reports as a conflict, as values: the kind, where, and what
// each side holds there. The front end words them.

#include "mapcompare/CellWords.h"
#include "mapcompare/ResizeAlignment.h"
#include "mapdata/TTile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// A position both sides changed differently (or, past BASE's list, named
// differently), or one a side removed while merged cells still use it.
struct TextureConflict {
    std::size_t Position = 0;
    // Each side's name there; nothing where that side's list ends first.
    std::optional<std::string> Base, Ours, Theirs;
    bool Used = false; // removed by a side, kept because merged cells use it
};

// A place in the merged map, and where the cell lay in BASE when a resize
// moved it.
struct MergePlace {
    std::int32_t X = 0, Y = 0;
    std::optional<CellOffset> Was; // BASE's cell (Was->Dx, Was->Dy)
};

// A side's map size, and where its resize put BASE when that is known.
struct SideSize {
    std::int32_t Width = 0, Height = 0;
    std::optional<ResizeFit> Fit;
};

struct MergeConflict {
    enum class Kind {
        Cell,            // a cell both sides changed differently, or one a side changed that the other's resize cut
        Name,            // the map's name
        Texture,         // a texture position
        Size,            // the sides resized differently: one side written whole
        CannotTellWhere, // nothing tells where a resize put BASE: one side written whole
        BothAdded,       // both sides added the map, differently: one side written whole
    };
    Kind What = Kind::Cell;
    bool TheirsKept = false; // a conflict over the whole map: THEIRS was written, not OURS

    // Cell: where, each side's cell as its file holds it (nothing where the
    // side lacks it) with its texture names, and why a side lacks it.
    MergePlace Place;
    std::optional<TTile> Base, Ours, Theirs;
    const TextureNames* BaseNames = nullptr; // nothing when there is no BASE
    const TextureNames* OursNames = nullptr;
    const TextureNames* TheirsNames = nullptr;
    bool CutByResize = false; // the side that lacks the cell lost it to a resize

    // Name: the three names.
    std::string BaseName, OursName, TheirsName;
    // Texture.
    TextureConflict Texture;
    // Size: the three sizes.
    SideSize BaseSize, OursSize, TheirsSize;
};

} // namespace talvor
