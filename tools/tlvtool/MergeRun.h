#pragma once

// What `merge` and `merge-git` share: reading the three maps, writing the
// merged one safely, and the report.

#include "mapcompare/ResizeAlignment.h"

#include <optional>
#include <string>

namespace talvor {

struct MergeRun {
    std::string Base, Ours, Theirs; // the files
    std::string Output;             // written as maps are saved; may be OURS
    std::optional<std::string> Png; // the merged map drawn, conflicts marked
    bool PreferTheirs = false;
    // Where the side that resized put BASE, rather than what the cells tell,
    // and how the user gave it ("--offset").
    std::optional<CellOffset> Offset;
    std::string OffsetGivenBy;
    // What the report and the messages call the map, and each of the three
    // files; empty names keep the files' paths.
    std::string Shown;
    std::string BaseName, OursName, TheirsName;
};

// Merges and reports; returns 0 merged cleanly, 1 conflicts (the output is
// still a whole map), 2 a file refused (nothing written).
int RunMerge(const MergeRun& run);

} // namespace talvor
