#include "mapedit/MapResize.h"

#include "mapcompare/CellCompare.h"

#include <algorithm>
#include <vector>

namespace talvor {

void LostCells::Add(const TTile& tile)
{
    ++Cells;
    Walls += tile.Wall;
    PlayerSpawns += tile.Spawn;
    FlagSpawns += tile.Flag;
    PowerUps += tile.PowerType != 0;
}

namespace {

bool OnRing(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    return x == 0 || y == 0 || x == width - 1 || y == height - 1;
}

// The old map read a column at a time.
class OldColumns {
public:
    explicit OldColumns(MapCellStream& old)
        : Old(old), Width(old.Header().Width), Column(static_cast<std::size_t>(old.Header().Height))
    {
    }
    // The index of the column Next() reads, Width after the last.
    std::int32_t NextIndex() const { return Index; }
    std::span<const TTile> Next()
    {
        for (std::size_t filled = 0; filled < Column.size();)
            filled += Old.NextInto(std::span<TTile>(Column).subspan(filled));
        ++Index;
        return Column;
    }

private:
    MapCellStream& Old;
    std::int32_t Width;
    std::int32_t Index = 0;
    std::vector<TTile> Column;
};

} // namespace

ResizeLosses ResizeCells(MapCellStream& old, std::int32_t width, std::int32_t height, ResizeAnchor anchor,
                         RingMode ring, const std::function<void(std::span<const TTile>)>& column)
{
    // The wall on a new map's border: every cell of a 1 x 1 map is on it.
    const TTile ringWall = TileGrid::ResetTile(0, 0, 1, 1);
    const std::int32_t oldWidth = old.Header().Width, oldHeight = old.Header().Height;
    const std::int32_t dx = AnchorOffset(anchor.Horizontal, oldWidth, width);
    const std::int32_t dy = AnchorOffset(anchor.Vertical, oldHeight, height);
    ResizeLosses losses;
    OldColumns columns(old);
    // Every old cell is counted; those that land outside the new map are cut.
    auto readColumn = [&]() {
        const std::int32_t x = columns.NextIndex();
        const std::span<const TTile> cells = columns.Next();
        const bool inside = x + dx >= 0 && x + dx < width;
        for (std::int32_t y = 0; y < oldHeight; ++y) {
            const TTile& tile = cells[static_cast<std::size_t>(y)];
            losses.PlayerSpawns += tile.Spawn;
            losses.FlagSpawns += tile.Flag;
            if (!inside || y + dy < 0 || y + dy >= height)
                losses.Cut.Add(tile);
        }
        return cells;
    };
    std::vector<TTile> made(static_cast<std::size_t>(height));
    for (std::int32_t x = 0; x < width; ++x) {
        const std::int32_t oldX = x - dx;
        while (columns.NextIndex() < std::min(oldX, oldWidth))
            readColumn(); // wholly left of the new map
        std::span<const TTile> from;
        if (oldX >= 0 && oldX < oldWidth)
            from = readColumn();
        for (std::int32_t y = 0; y < height; ++y) {
            const std::int32_t oldY = y - dy;
            const bool fromOld = !from.empty() && oldY >= 0 && oldY < oldHeight;
            const bool onNewRing = OnRing(x, y, width, height);
            TTile cell = fromOld ? from[static_cast<std::size_t>(oldY)] : TTile {};
            if (fromOld && ring == RingMode::MoveRing && !onNewRing && OnRing(oldX, oldY, oldWidth, oldHeight)
                && SameCell(cell, ringWall)) {
                cell = TTile {}; // the cell is opened
                ++losses.OpenedBorder;
            }
            // A cell of the old map under the ring is lost when the ring's
            // wall differs from it.
            if (ring != RingMode::Keep && onNewRing) {
                const TTile wall = TileGrid::ResetTile(x, y, width, height);
                if (fromOld && !(cell == wall))
                    losses.UnderRing.Add(cell);
                cell = wall;
            }
            made[static_cast<std::size_t>(y)] = cell;
        }
        column(made);
    }
    while (columns.NextIndex() < oldWidth)
        readColumn(); // right of the new map
    return losses;
}

} // namespace talvor
