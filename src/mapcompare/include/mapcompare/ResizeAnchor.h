#pragma once

// The nine places `resize` can put the old map in the new one, and the
// offset each gives.

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// Where the old map goes in the resized one: each axis at its start, its
// middle or its end.
struct ResizeAnchor {
    int Horizontal = 0; // -1 west, 0 centre, 1 east
    int Vertical = 0;   // -1 north, 0 centre, 1 south
};

// "nw", "n", "ne", "w", "center", "e", "sw", "s", "se"; nothing for another text.
std::optional<ResizeAnchor> ParseAnchor(const std::string& text);

// Where the old map's first column or row lands along one axis: 0 at the
// start, new - old at the end, floor((new - old) / 2) in the middle.
std::int32_t AnchorOffset(int side, std::int32_t oldExtent, std::int32_t newExtent);

} // namespace talvor
