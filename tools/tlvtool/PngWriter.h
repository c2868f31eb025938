#pragma once

#include "MapRender.h"

#include <string>

namespace talvor {

// Writes an 8-bit RGB PNG. Throws std::runtime_error naming the path and
// the reason when the file cannot be written.
void WritePng(const std::string& path, const RgbImage& image);

} // namespace talvor
