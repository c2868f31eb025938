#pragma once

#include "system/MemoryBudget.h"
#include "mapdata/TTile.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace talvor {

// Smallest and largest map extent the editor and the file format accept.
inline constexpr std::int32_t MinMapExtent = 1;
inline constexpr std::int32_t MaxMapExtent = 9999;

inline bool IsValidMapExtent(std::int64_t extent)
{
    return extent >= MinMapExtent && extent <= MaxMapExtent;
}

// Raised when the memory for a grid cannot be obtained. Whoever asked for
// the grid keeps what it had.
class GridAllocationError : public NotEnoughMemory {
public:
    using NotEnoughMemory::NotEnoughMemory;
};

// The map's cells as one contiguous block, stored column by column:
// cell (x, y) is element x * height + y. A grid always has at least one cell.
//
// Large grids come straight from the system as zeroed anonymous memory with
// transparent huge pages requested: a 9999 x 9999 grid is 4 GB, and first
// touching it in 4 KiB pages costs far more than writing it. Before a grid
// of more than a few megabytes is made, its size is checked against the
// memory the process can get (FreeMemory), and the memory is reserved
// with the system, so that a grid that will not fit is refused with a
// message rather than the process being killed later.
class TileGrid {
public:
    // A grid with the reset contents: a ring of indestructible walls around
    // empty floor. Throws GridAllocationError, saying how much memory it
    // needs and how much is free (or std::invalid_argument for an extent
    // outside 1..9999).
    static TileGrid CreateReset(std::int32_t width, std::int32_t height);
    // A grid of empty floor (all zero) without the ring, its memory not yet
    // touched, for a reader that writes every cell once: whoever writes a
    // cell first takes the page fault, so two threads share that cost.
    // ResetBorderFrom adds the ring where the reader left cells alone.
    // Throws as CreateReset does.
    static TileGrid CreateZeroed(std::int32_t width, std::int32_t height);

    TileGrid() = default; // empty: no cells; only a moved-from or placeholder state
    TileGrid(TileGrid&& other) noexcept;
    TileGrid& operator=(TileGrid&& other) noexcept;
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;
    ~TileGrid();

    // A deep copy; throws GridAllocationError.
    TileGrid Clone() const;

    bool Empty() const { return Cells == nullptr; }
    std::int32_t Width() const { return GridWidth; }
    std::int32_t Height() const { return GridHeight; }
    std::size_t CellCount() const { return static_cast<std::size_t>(GridWidth) * static_cast<std::size_t>(GridHeight); }

    bool Contains(std::int64_t x, std::int64_t y) const
    {
        return x >= 0 && y >= 0 && x < GridWidth && y < GridHeight;
    }
    static std::size_t Index(std::int32_t x, std::int32_t y, std::int32_t height)
    {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y);
    }
    TTile& At(std::int32_t x, std::int32_t y) { return Cells[Index(x, y, GridHeight)]; }
    const TTile& At(std::int32_t x, std::int32_t y) const { return Cells[Index(x, y, GridHeight)]; }
    TTile* Data() { return Cells; }
    const TTile* Data() const { return Cells; }

    // The reset contents of cell (x, y) of a grid of this size.
    static TTile ResetTile(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Puts cells [first, CellCount()) back to their reset contents.
    void ResetCellsFrom(std::size_t first);
    // Writes the reset contents of the ring's cells among [first,
    // CellCount()), which must hold empty floor (zero) or reset contents:
    // the rest of those cells then hold reset contents too. Touches only
    // the ring's cells.
    void ResetBorderFrom(std::size_t first);

    // Stores every flag that holds a byte other than 0 (FlagSet) as 1, so
    // that code reading flags as bools may read this grid. Touches only the
    // cells that need it.
    void NormalizeFlags();

    // Bytes of memory the grid occupies, for messages and benchmarks.
    static std::size_t BytesFor(std::int32_t width, std::int32_t height);

private:
    void Release() noexcept;

    TTile* Cells = nullptr;
    std::int32_t GridWidth = 0;
    std::int32_t GridHeight = 0;
    std::size_t MappedBytes = 0; // non-zero when the block came from mmap
};

} // namespace talvor
