#pragma once

#include "MapRender.h"
#include "TTile.h"

namespace talvor {

// The colour that marks a changed cell in `tlvtool diff --png`: one the
// editor's legend does not use.
inline constexpr Rgb ChangedCellColour {255, 0, 255};

// An image of a map drawn cell by cell as a stream gives them, each cell a
// square of its editor colour; a changed cell gets a one-pixel frame in
// ChangedCellColour, or is filled with it when its square is under 3
// pixels.
class StreamedMapImage {
public:
    StreamedMapImage(std::int32_t width, std::int32_t height, int cellPixels);
    void Cell(std::int32_t x, std::int32_t y, const TTile& tile, bool changed);
    const RgbImage& Image() const { return Pixels; }

private:
    void Fill(int left, int top, int right, int bottom, Rgb colour);
    RgbImage Pixels;
    int Pitch;
};

} // namespace talvor
