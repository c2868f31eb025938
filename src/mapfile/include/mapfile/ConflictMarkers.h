#pragma once

// A map that git merged as text: its lines of conflict markers ("<<<<<<<
// ours", "=======", ">>>>>>> theirs") stand among the map's, and the reader
// refuses it. The refusal then says what happened and how to merge the map
// again as a map (LocatedMapError calls these).

#include "mapfile/ByteIO.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// The line (from 1) of the first line of `bytes` that begins with git's
// "<<<<<<<" marker, or nothing when none does (or they cannot be read).
std::optional<std::uint64_t> ConflictMarkersLine(const MapBytes& bytes);

// "the file holds a text merge's conflict markers at line L (git merged it
// as text; run ... then "git checkout -m PATH" to merge it again as a map)";
// the command names `path` only when it is a file here.
std::string ConflictMarkersText(const std::string& path, std::uint64_t line);

// `word` as a POSIX shell reads it back as one word: as it is when it holds
// only characters a shell leaves alone, otherwise in single quotes, or as
// $'...' with \xHH for control bytes, which a terminal must not be sent.
std::string ShellWord(const std::string& word);

} // namespace talvor
