#pragma once

#include "mapview/MapColours.h"
#include "mapdata/TileGrid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

// The whole map as an image, drawn by the map view's rules: each cell a
// square in its colour, optionally with the view's one-pixel white lines
// between squares, and the selected cell's 5-pixel yellow outline drawn
// right after its own square (so later squares cover its spill).
struct RenderOptions {
    int CellPixels = 1;  // pitch: pixels per cell
    bool Grid = false;   // white separators (needs a pitch of 3 or more)
    std::optional<std::pair<std::int32_t, std::int32_t>> Select;
};

struct RgbImage {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels; // RGB, row by row
};

// Largest image the tool makes, checked before anything is allocated.
inline constexpr std::int64_t MaxImageSide = 16384;
inline constexpr std::int64_t MaxImageBytes = std::int64_t{1} << 30;

// The pitch used when none is given: 8 pixels, or fewer where that keeps
// the longer side at most 4096 pixels, and at least 1.
int DefaultCellPixels(std::int32_t width, std::int32_t height);

// Bytes of the RGB pixels of an image of this map at this pitch.
std::uint64_t ImageBytes(std::int32_t width, std::int32_t height, int cellPixels);
// Throws NotEnoughMemory ("an image of W x H pixels") when that image does
// not fit in the memory the process can have.
void RequireImageMemory(std::int32_t width, std::int32_t height, int cellPixels);

// Why an image of this map at this pitch is refused, or empty when it is not.
std::string WhyImageTooLarge(std::int32_t width, std::int32_t height, int cellPixels);

// Fills the pixels from (left, top) up to, not including, (right, bottom),
// clipped to the image.
void FillImageRect(RgbImage& image, int left, int top, int right, int bottom, Rgb colour);

RgbImage RenderMap(const TileGrid& grid, const RenderOptions& options);

// The colour that marks a cell, a changed one (diff --png) or one with a
// problem (render --problems): one the editor's legend does not use.
inline constexpr Rgb MarkColour {255, 0, 255};

// The width of a mark's frame on cells of `pitch` pixels: 2 pixels, or an
// eighth of the cell when that is more, so that it still shows when the
// image is scaled down to a screen.
int MarkWidth(int pitch);

// Frames cell (x, y) of an image of cells of `pitch` pixels in MarkColour,
// or fills it where the frame would leave no inside.
void MarkCell(RgbImage& image, std::int32_t x, std::int32_t y, int pitch);

} // namespace talvor
