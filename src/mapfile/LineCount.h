#pragma once

#include "mapfile/ByteIO.h"

#include <cstdint>

namespace talvor {

// The line (from 1) that holds byte `offset` of the file.
std::uint64_t LineOf(const MapBytes& file, std::uint64_t offset);

} // namespace talvor
