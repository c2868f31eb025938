#pragma once

#include "mapview/MapDrawing.h"
#include "mapview/MapRender.h"
#include "mapdata/TTile.h"

#include <vector>

namespace talvor {

// An image of a map drawn cell by cell as a stream gives them, in file
// order, without a grid: the same pixels RenderMap draws of the whole map.
// A marked cell (a changed one, or one with a problem) is framed as
// MarkCell frames one, over everything the image shows.
class StreamedMapImage {
public:
    StreamedMapImage(std::int32_t width, std::int32_t height, int cellPixels);
    StreamedMapImage(std::int32_t width, std::int32_t height, const RenderOptions& options);
    void Cell(std::int32_t x, std::int32_t y, const TTile& tile, bool marked);
    // Marks a cell, drawn already or not; it may come at any time.
    void Mark(std::int32_t x, std::int32_t y);
    const RgbImage& Image() const { return Pixels; }

private:
    // Whether the selection's outline, drawn later, may reach into cell
    // (x, y), so that its mark is to be drawn again after it.
    bool UnderOutline(std::int32_t x, std::int32_t y) const;

    RgbImage Pixels;
    MapDrawing Drawing;
    bool OutlineDrawn = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> MarksUnderOutline;
};

} // namespace talvor
