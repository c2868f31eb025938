/*
 * Counts a map's walls, floor, power-ups and spawns, and gathers the cells that break its rules.
 * Cells go into a MapStatistics through Add(), one at a time from a grid or in batches from a
 * stream, and must come in file order, since the lists keep the first cells they are given. For a
 * stream, two objects may each take a half, and Join() puts the second behind the first.
 * Problems() then words what was gathered, and Report() sets the problems of the file's form
 * before it.
 */
#include "mapcheck/MapStatistics.h"

#include "mapfile/CellFields.h"
#include "mapfile/MapCellHalves.h"
#include "mapfile/MapFileIO.h"
#include "system/MemoryBudget.h"
#include "mapdata/PowerUps.h"

#include <algorithm>

namespace talvor {

// Counts the cell in any case but stores its position only while fewer than Listed came before:
// with a limit of 5, the sixth cell raises Count to 6 and First stays at 5.
void MapStatistics::Note(CellList& list, std::int32_t x, std::int32_t y)
{
    if (list.Count++ >= Listed)
        return;
    // Listing every cell of a large map can take much memory: it is asked
    // for before the list grows past what needs no asking.
    if (list.First.size() == list.First.capacity()) {
        // The first request is for 16 cells and later ones for twice the size, so memory is asked
        // for once a growth, not once a cell.
        const std::size_t more = std::max<std::size_t>(16, list.First.size() * 2);
        RequireMemory(more * sizeof(CellPosition), "the list of " + std::to_string(more) + " cells with a problem");
        list.First.reserve(more);
    }
    list.First.emplace_back(x, y);
}

// Index 0 with an empty list is how every new map starts: not a problem.
bool MapStatistics::BadTexture(std::int32_t index) const
{
    return Textures == 0 ? index != 0 : index < 0 || static_cast<std::uint64_t>(index) >= Textures;
}

bool MapStatistics::Add(std::int32_t x, std::int32_t y, const TTile& t)
{
    // Only what the file stores counts: the textures of the cell's line.
    bool badTexture = false;
    ForLineFieldsAfterWall(t.Wall, [&](auto at) {
        constexpr CellField field = decltype(at)::Value;
        if constexpr (field.Kind == FieldKind::Texture)
            badTexture = badTexture || BadTexture(t.*field.NumberMember);
        return true;
    });
    // A cell with several bad textures is noted once: the count is of cells, not of indices.
    if (badTexture)
        Note(BadTextures, x, y);
    // A wall ends here, so power-ups, spawns and flags are counted on floor cells only.
    if (t.Wall) {
        ++Walls;
        return badTexture;
    }
    ++Floor;
    PowerUps += t.PowerType != 0;
    const bool badPowerType = !IsPowerUpKind(t.PowerType);
    if (badPowerType)
        Note(BadPowerTypes, x, y);
    const std::size_t team = t.Team ? 1 : 0;
    if (t.Spawn) {
        ++PlayerSpawns;
        ++TeamPlayerSpawns[team];
    }
    if (t.Flag) {
        ++FlagSpawns;
        ++TeamFlagSpawns[team];
        // Noted whatever the kind of map; Problems() decides by CaptureTheFlag whether the list is
        // reported.
        Note(Flags, x, y);
    }
    // The flags are listed only on a map that is not capture-the-flag.
    return badTexture || badPowerType || (t.Flag && !CaptureTheFlag);
}

void MapStatistics::Add(std::uint64_t first, std::span<const TTile> cells, std::int32_t height)
{
    // The cells come column by column.
    const auto rows = static_cast<std::uint64_t>(height);
    // With a height of 10, cell 23 is column 2, row 3. The height must not be 0, as it divides;
    // the index is divided in 64 bits before it is narrowed to coordinates.
    auto x = static_cast<std::int32_t>(first / rows);
    auto y = static_cast<std::int32_t>(first % rows);
    for (const TTile& cell : cells) {
        Add(x, y, cell);
        if (++y == height) {
            y = 0;
            ++x;
        }
    }
}

void MapStatistics::Join(const MapStatistics& later)
{
    Walls += later.Walls;
    Floor += later.Floor;
    PowerUps += later.PowerUps;
    PlayerSpawns += later.PlayerSpawns;
    FlagSpawns += later.FlagSpawns;
    for (std::size_t team = 0; team < 2; ++team) {
        TeamPlayerSpawns[team] += later.TeamPlayerSpawns[team];
        TeamFlagSpawns[team] += later.TeamFlagSpawns[team];
    }
    // Note() raises list.Count for each cell it is handed, yet more.First may hold fewer cells
    // than more.Count says, so the total is worked out first and set last. With a limit of 5, a
    // list of 3 joined with one of 9 cells, 5 of them stored, takes 2 more positions and ends at a
    // Count of 12.
    auto join = [&](CellList& list, const CellList& more) {
        const std::uint64_t count = list.Count + more.Count;
        for (const CellPosition& cell : more.First)
            Note(list, cell.first, cell.second);
        list.Count = count;
    };
    join(BadTextures, later.BadTextures);
    join(BadPowerTypes, later.BadPowerTypes);
    join(Flags, later.Flags);
}

std::vector<MapProblem> MapStatistics::Problems() const
{
    std::vector<MapProblem> problems;
    auto cells = [&](const char* rule, const CellList& list, const std::string& what) {
        if (list.Count)
            problems.push_back({rule, 0, list.Count, list.First,
                                std::to_string(list.Count) + (list.Count == 1 ? " cell has " : " cells have ") + what,
                                what});
    };
    auto missing = [&](const char* rule, int team, const std::string& what) {
        problems.push_back({rule, team, 0, {}, what, {}});
    };
    cells("texture-index", BadTextures,
          Textures == 0 ? std::string("a texture index other than 0 but the texture list is empty")
                        : "a texture index outside the texture list (0 to " + std::to_string(Textures - 1) + ")");
    cells("power-up-kind", BadPowerTypes, "a power-up kind outside 0 to " + std::to_string(PowerUpKinds));
    if (!CaptureTheFlag)
        cells("flag-spawn-without-capture-the-flag", Flags, "a flag spawn but the map is not capture-the-flag");
    if (CaptureTheFlag)
        for (int team = 1; team <= 2; ++team)
            if (TeamFlagSpawns[static_cast<std::size_t>(team - 1)] == 0)
                missing("team-without-flag-spawn", team,
                        "the capture-the-flag map has no flag spawn for team " + std::to_string(team));
    // A map without any player spawn gets this one problem instead of one for each team.
    if (PlayerSpawns == 0)
        missing("no-player-spawn", 0, "the map has no player spawn");
    else if (CaptureTheFlag)
        for (int team = 1; team <= 2; ++team)
            if (TeamPlayerSpawns[static_cast<std::size_t>(team - 1)] == 0)
                missing("team-without-player-spawn", team,
                        "the capture-the-flag map has no player spawn for team " + std::to_string(team));
    return problems;
}

MapStatistics GridStatistics(const MapFileContents& map, std::uint64_t listed)
{
    MapStatistics stats(map.Textures.size(), map.CaptureTheFlag, listed);
    const TileGrid& grid = map.Tiles;
    // The column is the outer loop, because file order runs down each column in turn.
    for (std::int32_t x = 0; x < grid.Width(); ++x)
        for (std::int32_t y = 0; y < grid.Height(); ++y)
            stats.Add(x, y, grid.At(x, y));
    return stats;
}

namespace {

// What is wrong with the file's form rather than with its cells: a negative
// texture count (read as no names, as the file format has it) and cells that
// stop standing one a line in a map `height` cells high.
std::vector<MapProblem> FormProblems(std::int32_t textureCount, const CellsOffLines& off, std::int32_t height)
{
    std::vector<MapProblem> problems;
    if (textureCount < 0) {
        const std::string what = "the texture count is " + std::to_string(textureCount)
                                 + ", less than 0; it is read as no texture names";
        problems.push_back({"texture-count", 0, 0, {}, what, {}});
    }
    const std::string what = CellsOffTheirLinesText(off, height);
    if (!what.empty()) {
        const auto rows = static_cast<std::uint64_t>(height);
        // Listed whatever the limit; Report() cuts it when `listed` is 0.
        const CellPosition first {static_cast<std::int32_t>(off.Cell / rows), static_cast<std::int32_t>(off.Cell % rows)};
        problems.push_back({"cells-off-their-lines", 0, 1, {first}, what, what});
    }
    return problems;
}

// The form's problems, then the cells', each listing at most `listed` cells.
MapReport Report(MapStatistics stats, std::vector<MapProblem> form, std::uint64_t listed)
{
    MapReport report {std::move(stats), std::move(form)};
    // `stats` has been moved from by now, so the problems are asked of report.Stats.
    for (MapProblem& problem : report.Stats.Problems())
        report.Problems.push_back(std::move(problem));
    // The limit holds for every rule, whoever made its list.
    for (MapProblem& problem : report.Problems)
        if (problem.FirstCells.size() > listed)
            problem.FirstCells.resize(static_cast<std::size_t>(listed));
    return report;
}

} // namespace

MapReport ReportMap(MapCellStream& stream, std::uint64_t listed, CellsEnd& end)
{
    const MapHeader& header = stream.Header();
    MapStatistics first(header.Textures.size(), header.CaptureTheFlag, listed);
    // Copied before any cell is added, so both start from zero with the same limit and texture
    // count. Each callback below adds to its own object, so the halves share no counts or lists.
    MapStatistics second = first;
    MapCellHalves halves(stream);
    const bool split = halves.Run(
        [&](std::uint64_t at, std::span<const TTile> cells) { first.Add(at, cells, header.Height); },
        [&](std::uint64_t at, std::span<const TTile> cells) { second.Add(at, cells, header.Height); });
    // `first` has the earlier cells, so `second` is joined behind it and the listed cells stay in
    // file order.
    if (split)
        first.Join(second);
    end = EndOf(halves.End());
    return Report(std::move(first), FormProblems(header.TextureCount, halves.OffTheirLines(), header.Height), listed);
}

} // namespace talvor
