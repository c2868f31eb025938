#pragma once

// The comparison behind `diff` and `diff-git`.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace talvor {

struct DiffOptions {
    std::uint64_t Limit = std::numeric_limits<std::uint64_t>::max(); // cells listed at most
    std::optional<std::string> Png;                                    // draw NEW with the changes here
    int CellPixels = 0;                                                // the image's pixels a cell; 0: render's default
};

// Prints what changed from OLD to NEW and returns the exit status: 0 the
// same, 4 a difference, 3 a file ended early, 2 a file refused. Either path
// may be "-", standard input. `forGit` prints the shorter form git shows
// under its own header.
int RunDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options, bool forGit);

} // namespace talvor
