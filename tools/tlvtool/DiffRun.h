#pragma once

// The comparison behind `diff` and `diff-git`.

#include "mapcompare/ResizeAlignment.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace talvor {

enum class DiffFormat {
    Text, // diff's lines, then the counts
    Git,  // under git's own header: the lines and the counts; a map that
          // cannot be read, or ended early, is a line of the output
    Json, // JSON Lines
};

struct DiffOptions {
    std::uint64_t Limit = std::numeric_limits<std::uint64_t>::max(); // cells listed at most
    std::optional<std::string> Png;                                    // draw NEW with the changes here
    int CellPixels = 0;                                                // the image's pixels a cell; 0: render's default
    DiffFormat Format = DiffFormat::Text;
    // Where OLD lies in NEW; by default found from the cells, for maps of
    // different sizes, wherever the resizes that made NEW from OLD put it.
    std::optional<CellOffset> Offset;
    // How the output names OLD and NEW (git's a/PATH and b/PATH); the paths
    // when empty.
    std::string OldLabel, NewLabel;
};

// Prints what changed from OLD to NEW and returns the exit status: 0 the
// same, 4 a difference, 3 a file ended early, 2 a file refused; for Git
// always 0, as git stops at a driver that exits with anything else. Either
// path may be "-", standard input, or a pipe given by its name.
int RunDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options);

} // namespace talvor
