#pragma once

// The record `check --json` gives of a map it read: its summary, then its
// problems with the cells they list.

#include "mapcheck/MapStatistics.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/MapHeader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvor {

// What a report says about a map besides its problems.
struct MapSummary {
    std::string Name;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool CaptureTheFlag = false;
    std::size_t Textures = 0;
    CellsEnd End;
};
MapSummary SummaryOf(const MapHeader& header, const CellsEnd& end);

// The map's record without its problems: {"file", "name", "width",
// "height", "capture_the_flag", "textures", "walls", "floor", "power_ups",
// "player_spawns", "flag_spawns", "ended_early", "cells_read"}.
nlohmann::ordered_json CheckHeadRecord(const std::string& file, const MapSummary& map, const MapStatistics& stats);

// One problem: {"rule", "team", "count", "cells", "message"}, the cells as
// [X, Y] pairs; with `withCells` false, "cells" is an empty list.
nlohmann::ordered_json ProblemRecord(const MapProblem& problem, bool withCells = true);

// The whole record: the head, then "problems".
nlohmann::ordered_json CheckRecord(const std::string& file, const MapSummary& map, const MapStatistics& stats,
                                   const std::vector<MapProblem>& problems);

// The same record on one line with its newline, as JsonLine writes it,
// given to `write` in pieces: the cell lists, which can be long, are written
// a cell at a time rather than held as JSON.
void WriteCheckRecord(const std::string& file, const MapSummary& map, const MapStatistics& stats,
                      const std::vector<MapProblem>& problems, const std::function<void(const std::string&)>& write);

} // namespace talvor
