#pragma once

// A resize's losses in words, as the front ends report them.

#include "mapedit/MapResize.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvor {

// "1 cell", "3 cells".
std::string Counted(std::uint64_t count, const std::string& thing);

struct ResizeLossWords {
    // What went: "600 cells of "IN" were cut (120 walls, 1 player spawn,
    // ...)", the cells under the new ring, the old border's cells opened.
    std::vector<std::string> Counts;
    // What the game loses: ""OUT" has lost 2 of the 5 player spawns of "IN"".
    std::vector<std::string> Warnings;
};
// `input` and `output` as the messages name them, quotes included.
ResizeLossWords ResizeLossesInWords(const ResizeLosses& losses, const std::string& input, const std::string& output);

} // namespace talvor
