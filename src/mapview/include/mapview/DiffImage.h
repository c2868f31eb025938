#pragma once

#include "mapview/MapRender.h"
#include "mapdata/TTile.h"

namespace talvor {

// An image of a map drawn cell by cell as a stream gives them, each cell a
// square of its editor colour; a changed cell is marked as MarkCell marks
// one.
class StreamedMapImage {
public:
    StreamedMapImage(std::int32_t width, std::int32_t height, int cellPixels);
    void Cell(std::int32_t x, std::int32_t y, const TTile& tile, bool changed);
    const RgbImage& Image() const { return Pixels; }

private:
    RgbImage Pixels;
    int Pitch;
};

} // namespace talvor
