// check: a map's summary and the problems a level designer should fix.
#include "ToolCommand.h"

#include "MapStatistics.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>

namespace talvor {

namespace {

struct CheckArguments {
    std::vector<std::string> Positional; // FILE
    bool Strict = false; // problems make the exit status 4
    bool Json = false;   // one JSON object instead of text
};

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

int RunCheck(const CheckArguments& args)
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
    return EndStatus(path, EndOf(result), args.Strict && !problems.empty() ? Findings : Success);
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<CheckArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_flag("--strict", args->Strict);
    command.add_flag("--json", args->Json);
    return [args] { return RunCheck(*args); };
}

} // namespace

const ToolCommand CheckCommand = {
    "check",
    "  tlvtool check FILE [--strict] [--json]\n"
    "      Read FILE and print its name, size, capture-the-flag setting, texture\n"
    "      count and counts of walls, floor, power-ups, player spawns and flag\n"
    "      spawns, then each problem a level designer should fix, with how many\n"
    "      cells have it and the first of them as X,Y: a texture index outside the\n"
    "      texture list (other than 0 when the list is empty), a power-up kind\n"
    "      outside 0 to 17, flag spawns on a map that is not capture-the-flag, a\n"
    "      capture-the-flag map without a flag spawn or a player spawn for a team,\n"
    "      no player spawn at all.\n"
    "      --strict  exit with status 4 when there is a problem\n"
    "      --json    print the summary and the problems as one JSON object (its\n"
    "                keys are listed in tlvtool(1))\n",
    Declare,
};

} // namespace talvor
