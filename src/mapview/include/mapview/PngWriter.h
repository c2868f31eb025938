#pragma once

#include "mapview/MapRender.h"

#include <string>

namespace talvor {

// How the pixels are packed. Small is libpng's own choice: each row's best
// filter, tried among all five, and zlib's default level. Fast packs each
// row as it is, by runs of repeated bytes: about a third of the time on an
// image of one pixel a cell, whose rows seldom repeat (the largest maps, up
// to 10^8 pixels), for files about a third larger.
enum class PngPacking { Small, Fast };

// The packing for an image of `cellPixels` pixels a cell: Small wherever
// the rows repeat cell by cell, which it packs far smaller than Fast does.
PngPacking PngPackingFor(int cellPixels);

// Writes `image` as an 8-bit RGB PNG (libpng) to the open file `fd`.
// Throws FileError naming `path` and the reason when a write fails.
void WritePng(int fd, const std::string& path, const RgbImage& image, PngPacking packing = PngPacking::Small);

} // namespace talvor
