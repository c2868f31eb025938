#pragma once

#include "mapfile/EarlyEnd.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileTypes.h"
#include "mapdata/TTile.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace talvor {

using CellPosition = std::pair<std::int32_t, std::int32_t>; // x, y

// Something a level designer should fix before a map is played.
struct MapProblem {
    std::string Rule;         // a stable key, e.g. "texture-index" (listed in the manual)
    int Team = 0;             // 1 or 2 for the rules about one team, else 0
    std::uint64_t Count = 0;  // cells that break the rule (0 for something missing)
    std::vector<CellPosition> FirstCells; // the first few of them, in file order
    std::string Message;      // what is wrong, in words: "2 cells have a power-up kind outside 0 to 17"
    std::string CellMessage;  // what one of those cells has: "a power-up kind outside 0 to 17"; empty for the map's
};

// How many cells of a problem `tlvtool check` lists unless told otherwise,
// and the limit that lists every one.
inline constexpr std::uint64_t ListedCells = 5;
inline constexpr std::uint64_t AllCells = ~std::uint64_t{0};

// Counts and problems of a map, gathered cell by cell in file order.
class MapStatistics {
public:
    // `listed`: how many cells of each problem to keep, in file order.
    MapStatistics(std::size_t textureCount, bool captureTheFlag, std::uint64_t listed = ListedCells)
        : Textures(textureCount), CaptureTheFlag(captureTheFlag), Listed(listed) {}

    // One cell as the reader gives it (the fields of the other kind cleared).
    // True when the cell has a problem that Problems() lists by cell.
    bool Add(std::int32_t x, std::int32_t y, const TTile& tile);
    // Cells `first` on, in file order, of a map `height` cells high.
    void Add(std::uint64_t first, std::span<const TTile> cells, std::int32_t height);
    // Adds what `later` gathered of the cells that follow these in file
    // order (the same map, the same limit).
    void Join(const MapStatistics& later);

    std::uint64_t Walls = 0;
    std::uint64_t Floor = 0;
    std::uint64_t PowerUps = 0;
    std::uint64_t PlayerSpawns = 0;
    std::uint64_t FlagSpawns = 0;

    // The problems found, in a fixed order of rules.
    std::vector<MapProblem> Problems() const;

private:
    struct CellList {
        std::uint64_t Count = 0;
        std::vector<CellPosition> First;
    };
    void Note(CellList& list, std::int32_t x, std::int32_t y);
    bool BadTexture(std::int32_t index) const;

    std::size_t Textures;
    bool CaptureTheFlag;
    std::uint64_t Listed;
    CellList BadTextures, BadPowerTypes, Flags;
    std::array<std::uint64_t, 2> TeamPlayerSpawns {};
    std::array<std::uint64_t, 2> TeamFlagSpawns {};
};

// The statistics of a whole grid, every cell added in file order.
MapStatistics GridStatistics(const MapFileContents& map, std::uint64_t listed);

// What check reports of a map: its counts, and its problems in
// the order they are reported, those of the file's form first (a negative
// texture count, cells that stop standing one a line), each listing at most
// `listed` cells.
struct MapReport {
    MapStatistics Stats;
    std::vector<MapProblem> Problems;
};
// Of a map read as a stream (none of its cells given yet), without a grid:
// every cell is added as it comes, the two halves of a large file at
// once (MapCellHalves). Throws the stream's MapFileError for a cell it
// refuses. `end` learns where and whether the file ended early.
MapReport ReportMap(MapCellStream& stream, std::uint64_t listed, CellsEnd& end);

} // namespace talvor
