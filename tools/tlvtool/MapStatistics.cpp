/*
 * Counts what a map holds and notes cells with values out of range. One pass over the grid sorts
 * each cell into wall or floor and checks only the fields that belong to that kind.
 */
#include "MapStatistics.h"

namespace talvor {

void MapStatistics::Suspect::Note(std::int32_t x, std::int32_t y)
{
    // Every call counts, but only the first sets the position. As the grid is walked column by
    // column, that is the lowest x, then the lowest y.
    if (Count++ == 0) {
        FirstX = x;
        FirstY = y;
    }
}

MapStatistics ComputeStatistics(const MapFileContents& map)
{
    MapStatistics stats;
    const auto textures = static_cast<std::int64_t>(map.Textures.size());
    // Index 0 with an empty list is how every new map starts: not suspect.
    auto badTexture = [textures](std::int32_t index) {
        // With 3 textures the indices 0 to 2 are good, and -1 or 3 is suspect.
        return textures == 0 ? index != 0 : index < 0 || index >= textures;
    };
    const TileGrid& grid = map.Tiles;
    for (std::int32_t x = 0; x < grid.Width(); ++x) {
        for (std::int32_t y = 0; y < grid.Height(); ++y) {
            const TTile& t = grid.At(x, y);
            // Only what the file stores counts: a wall's faces, a floor's kind.
            if (t.Wall) {
                ++stats.Walls;
                // A wall is noted once, however many of its faces are bad.
                if (badTexture(t.TopTexture) || badTexture(t.NorthTexture) || badTexture(t.SouthTexture)
                    || badTexture(t.EastTexture) || badTexture(t.WestTexture))
                    stats.BadTexture.Note(x, y);
            } else {
                ++stats.Floor;
                stats.PowerUps += t.PowerType != 0;
                stats.PlayerSpawns += t.Spawn;
                stats.FlagSpawns += t.Flag;
                if (badTexture(t.TopTexture))
                    stats.BadTexture.Note(x, y);
                if (t.PowerType < 0 || t.PowerType > 17)
                    stats.BadPowerType.Note(x, y);
            }
        }
    }
    return stats;
}

} // namespace talvor
