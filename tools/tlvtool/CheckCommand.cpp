// check: a map's summary and the problems a level designer should fix.
#include "Commands.h"

#include "MapStatistics.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <nlohmann/json.hpp>

namespace talvor {

namespace {

std::string CellText(const CellPosition& cell)
{
    return std::to_string(cell.first) + "," + std::to_string(cell.second);
}

void PrintText(const MapFileContents& map, const MapStatistics& stats, const std::vector<MapProblem>& problems)
{
    PrintLine(stdout, "Name: " + map.Name);
    std::printf("Size: %d x %d (%zu cells)\n", map.Tiles.Width(), map.Tiles.Height(), map.Tiles.CellCount());
    std::printf("Capture the flag: %s\n", map.CaptureTheFlag ? "yes" : "no");
    std::printf("Textures: %zu\n", map.Textures.size());
    std::printf("Walls: %llu\n", static_cast<unsigned long long>(stats.Walls));
    std::printf("Floor: %llu\n", static_cast<unsigned long long>(stats.Floor));
    std::printf("Power-ups: %llu\n", static_cast<unsigned long long>(stats.PowerUps));
    std::printf("Player spawns: %llu\n", static_cast<unsigned long long>(stats.PlayerSpawns));
    std::printf("Flag spawns: %llu\n", static_cast<unsigned long long>(stats.FlagSpawns));
    for (const MapProblem& problem : problems) {
        std::string line = "problem: " + problem.Message;
        if (!problem.FirstCells.empty()) {
            line += ":";
            for (const CellPosition& cell : problem.FirstCells) {
                line += ' ';
                line += CellText(cell);
            }
            if (problem.Count > problem.FirstCells.size())
                line += " ...";
        }
        PrintLine(stdout, line);
    }
}

// The keys are documented in the manual and the README; build scripts rely
// on them, so they only ever grow. Texts from the file are escaped as on the
// terminal, which also makes them valid UTF-8.
void PrintJson(const std::string& path, const MapReadResult& result, const MapStatistics& stats,
               const std::vector<MapProblem>& problems)
{
    const MapFileContents& map = result.Map;
    nlohmann::ordered_json out;
    out["file"] = TerminalText(path);
    out["name"] = TerminalText(map.Name);
    out["width"] = map.Tiles.Width();
    out["height"] = map.Tiles.Height();
    out["capture_the_flag"] = map.CaptureTheFlag;
    out["textures"] = map.Textures.size();
    out["walls"] = stats.Walls;
    out["floor"] = stats.Floor;
    out["power_ups"] = stats.PowerUps;
    out["player_spawns"] = stats.PlayerSpawns;
    out["flag_spawns"] = stats.FlagSpawns;
    out["ended_early"] = result.EarlyEnd;
    out["cells_read"] = result.EarlyEnd ? result.CellsRead : map.Tiles.CellCount();
    out["problems"] = nlohmann::ordered_json::array();
    for (const MapProblem& problem : problems) {
        nlohmann::ordered_json entry;
        entry["rule"] = problem.Rule;
        entry["team"] = problem.Team ? nlohmann::ordered_json(problem.Team) : nlohmann::ordered_json(nullptr);
        entry["count"] = problem.Count;
        entry["cells"] = nlohmann::ordered_json::array();
        for (const CellPosition& cell : problem.FirstCells)
            entry["cells"].push_back({cell.first, cell.second});
        entry["message"] = problem.Message;
        out["problems"].push_back(std::move(entry));
    }
    const std::string text = out.dump(2) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int CommandCheck(const CheckArguments& args)
{
    if (args.Positional.size() != 1)
        return UsageFailure("check takes one FILE");
    const std::string& path = args.Positional[0];
    MapReadResult result;
    if (!Load(path, result))
        return FileRefused;
    const MapFileContents& map = result.Map;
    MapStatistics stats(map.Textures.size(), map.CaptureTheFlag);
    const TileGrid& grid = map.Tiles;
    for (std::int32_t x = 0; x < grid.Width(); ++x)
        for (std::int32_t y = 0; y < grid.Height(); ++y)
            stats.Add(x, y, grid.At(x, y));
    const std::vector<MapProblem> problems = stats.Problems();
    if (args.Json)
        PrintJson(path, result, stats, problems);
    else
        PrintText(map, stats, problems);
    if (result.EarlyEnd) {
        WarnEarlyEnd(path, result.CellsRead, map.Tiles.CellCount(), result.PartialCell);
        return EndedEarly;
    }
    return args.Strict && !problems.empty() ? Findings : Success;
}

} // namespace talvor
