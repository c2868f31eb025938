#pragma once

#include "mapview/MapRender.h"

#include <string>

namespace talvor {

// Writes `image` as an 8-bit RGB PNG (libpng) to the open file `fd`.
// Throws FileError naming `path` and the reason when a write fails.
void WritePng(int fd, const std::string& path, const RgbImage& image);

} // namespace talvor
