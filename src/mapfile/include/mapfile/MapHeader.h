#pragma once

#include "mapfile/TextureList.h"

#include <cstdint>
#include <string>

namespace talvor {

// Everything a map file holds before its cells.
struct MapHeader {
    std::string Name;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool CaptureTheFlag = false;
    std::int32_t TextureCount = 0; // as the file states it; below 0 there are no names
    TextureList Textures;
};

} // namespace talvor
