#pragma once

// The JSON records that tlvtool prints as JSON Lines and that other front
// ends return are built in this library alone: check's report of a map,
// diff's records, a merge's conflicts and the record of a file that could
// not be read. Texts from files and command lines are escaped as on the
// terminal, which also keeps them valid UTF-8. The keys are documented in
// the manual; scripts rely on them, so they only ever grow.

#include "mapfile/MapFileTypes.h"

#include <nlohmann/json.hpp>

#include <string>

namespace talvor {

// The record on one line, with its newline.
std::string JsonLine(const nlohmann::ordered_json& record);

// A file that could not be read, for a script: {"file": FILE, "error":
// {"message", "line", "column"}}, the message as on standard error and the
// line and column of a parse error (null for other errors, and the file
// null when it is not known).
nlohmann::ordered_json JsonErrorRecord(const std::string* file, const std::string& message, const MapFileError* parse);

} // namespace talvor
