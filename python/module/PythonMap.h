#pragma once

// A map as a script holds it: everything a map file holds, owned by one
// Python object, and how its file ended when it was read.

#include "mapdata/TileGrid.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/TextureList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvor::python {

struct PythonMap {
    std::string Name;                  // the bytes a save writes
    std::vector<std::string> Textures; // likewise, in list order
    bool CaptureTheFlag = false;
    TileGrid Tiles;                    // never resized: views of it stay valid
    bool EndedEarly = false;
    std::uint64_t CellsRead = 0;

    std::int32_t Width() const { return Tiles.Width(); }
    std::int32_t Height() const { return Tiles.Height(); }
    TextureList TextureNames() const { return TextureList(Textures); }
};

using MapHandle = std::shared_ptr<PythonMap>;

// A map made from what a reader returned.
MapHandle MapFromRead(MapReadResult&& read);

} // namespace talvor::python
