#pragma once

// A merge's conflict as a record: {"place": "X,Y" (null for the header and
// the whole map), "x", "y" (null with it), "was": [DX, DY] (where a resize
// moved the cell from in BASE; null otherwise), "kind": "cell", "name",
// "texture", "size", "cannot-tell-where" or "both-added", "text": the
// conflict in the words `tlvtool merge` prints, escaped as on the terminal}.

#include "mapedit/MergeConflict.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace talvor {

// "cell", "name", ...: the record's "kind".
std::string_view ConflictKindWord(MergeConflict::Kind kind);

nlohmann::ordered_json ConflictRecord(const MergeConflict& conflict);

} // namespace talvor
