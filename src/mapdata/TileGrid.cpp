/*
 * Makes, resets, copies and frees the block of cells behind a map. CreateZeroed checks the extents
 * and gets zeroed memory through AllocateZeroed; CreateReset then adds the wall ring with
 * ResetBorderFrom. MappedBytes records which kind of memory was obtained, so it has to travel with
 * Cells through a move until Release chooses between munmap and delete[] by it.
 */
#include "mapdata/TileGrid.h"

#include "system/MemoryBudget.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace talvor {

namespace {

// Below this many bytes a grid is an ordinary heap block; above it the
// system's zeroed pages are cheaper than writing every cell.
constexpr std::size_t MmapThreshold = 1u << 20;
constexpr std::size_t HugePage = 2u << 20;

std::string SizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Returns zero-filled memory for `bytes` bytes and sets `mapped` to the
// length to unmap later (0 for a heap block).
TTile* AllocateZeroed(std::size_t bytes, std::size_t count, std::size_t& mapped,
                      std::int32_t width, std::int32_t height)
{
    const std::string what = "a map of " + SizeText(width, height) + " cells";
    const std::string why = WhyMemoryShort(bytes, what);
    if (!why.empty())
        throw GridAllocationError(why);
    // With 40-byte cells, 161 x 161 takes 1,036,840 bytes and goes on the heap, while 162 x 162
    // takes 1,049,760 and is mapped.
    if (bytes < MmapThreshold) {
        TTile* cells = new (std::nothrow) TTile[count]();
        if (!cells)
            throw GridAllocationError("Not enough memory for " + what + ": it needs " + MegabytesText(bytes));
        mapped = 0;
        return cells;
    }
    // Rounds up to whole 2 MiB pages: 200 x 200 cells need 1,600,000 bytes and get 2,097,152. This
    // rounded length is what munmap is given later.
    const std::size_t length = (bytes + HugePage - 1) / HugePage * HugePage;
    // Reserved with the system (no MAP_NORESERVE), so that it can say no now.
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        // Saved first, because building the message can allocate and change errno.
        const int error = errno;
        throw GridAllocationError("Not enough memory for " + what + ": it needs " + MegabytesText(bytes) + " ("
                                  + std::strerror(error) + ")");
    }
#ifdef MADV_HUGEPAGE
    madvise(block, length, MADV_HUGEPAGE); // a hint; failure only costs speed
#endif
    mapped = length;
    return static_cast<TTile*>(block);
}

} // namespace

std::size_t TileGrid::BytesFor(std::int32_t width, std::int32_t height)
{
    // Widened before multiplying: 9999 x 9999 cells of 40 bytes come to 3,999,200,040, more than a
    // 32-bit int holds.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(TTile);
}

TTile TileGrid::ResetTile(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    TTile tile;
    // In a map one or two cells wide or high, every cell meets one of these tests, so it is all
    // wall.
    const bool border = y == 0 || x == 0 || y == height - 1 || x == width - 1;
    tile.Wall = border;
    tile.Indes = border;
    return tile;
}

TileGrid TileGrid::CreateZeroed(std::int32_t width, std::int32_t height)
{
    if (!IsValidMapExtent(width) || !IsValidMapExtent(height))
        throw std::invalid_argument("Map size " + SizeText(width, height) + " is outside 1 to 9999");
    TileGrid grid;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // If this throws, grid still has null Cells and its destructor frees nothing.
    grid.Cells = AllocateZeroed(BytesFor(width, height), count, grid.MappedBytes, width, height);
    grid.GridWidth = width;
    grid.GridHeight = height;
    return grid;
}

TileGrid TileGrid::CreateReset(std::int32_t width, std::int32_t height)
{
    // The block is all zero, which is empty floor: only the ring needs writing.
    TileGrid grid = CreateZeroed(width, height);
    grid.ResetBorderFrom(0);
    return grid;
}

// The start may fall inside a column. On a grid 4 wide and 5 high, first = 7 means column 1, row
// 2; that is floor, so the walk jumps to row 4 (cell 9), then writes cells 10 and 14, and last 15
// to 19.
void TileGrid::ResetBorderFrom(std::size_t first)
{
    const auto height = static_cast<std::size_t>(GridHeight);
    const std::size_t count = CellCount();
    // Also returns for an empty grid, before the division by a height of 0.
    if (first >= count)
        return;
    // Column by column, as the cells are stored: the first and last columns
    // are wall from end to end, the others at their ends only.
    for (std::size_t x = first / height; x < static_cast<std::size_t>(GridWidth); ++x) {
        const std::size_t top = x * height;
        const auto column = static_cast<std::int32_t>(x);
        const bool whole = x == 0 || x + 1 == static_cast<std::size_t>(GridWidth);
        for (std::size_t y = std::max(first, top) - top; y < height; ++y) {
            // The else branch needs a height of at least 3, so height - 2 cannot wrap, and the
            // loop's ++y makes it height - 1.
            if (whole || y == 0 || y + 1 == height)
                Cells[top + y] = ResetTile(column, static_cast<std::int32_t>(y), GridWidth, GridHeight);
            else
                y = height - 2; // straight on to the column's last cell
        }
    }
}

void TileGrid::ResetCellsFrom(std::size_t first)
{
    const std::size_t count = CellCount();
    for (std::size_t i = first; i < count; ++i) {
        // Undoes Index: with height 5, cell 7 is x = 1, y = 2.
        const auto x = static_cast<std::int32_t>(i / static_cast<std::size_t>(GridHeight));
        const auto y = static_cast<std::int32_t>(i % static_cast<std::size_t>(GridHeight));
        Cells[i] = ResetTile(x, y, GridWidth, GridHeight);
    }
}

TileGrid TileGrid::Clone() const
{
    TileGrid copy = CreateReset(GridWidth, GridHeight);
    std::memcpy(static_cast<void*>(copy.Cells), Cells, CellCount() * sizeof(TTile));
    return copy;
}

TileGrid::TileGrid(TileGrid&& other) noexcept
    : Cells(std::exchange(other.Cells, nullptr)),
      GridWidth(std::exchange(other.GridWidth, 0)),
      GridHeight(std::exchange(other.GridHeight, 0)),
      MappedBytes(std::exchange(other.MappedBytes, 0))
{
}

TileGrid& TileGrid::operator=(TileGrid&& other) noexcept
{
    if (this != &other) {
        // The old block must go before its pointer is overwritten; the test above keeps a
        // self-move from freeing its own cells.
        Release();
        Cells = std::exchange(other.Cells, nullptr);
        GridWidth = std::exchange(other.GridWidth, 0);
        GridHeight = std::exchange(other.GridHeight, 0);
        MappedBytes = std::exchange(other.MappedBytes, 0);
    }
    return *this;
}

TileGrid::~TileGrid() { Release(); }

void TileGrid::Release() noexcept
{
    if (!Cells)
        return;
    if (MappedBytes)
        munmap(Cells, MappedBytes);
    else
        delete[] Cells;
    Cells = nullptr;
    GridWidth = GridHeight = 0;
    MappedBytes = 0;
}

void TileGrid::NormalizeFlags()
{
    static constexpr bool TTile::*Flags[] = {&TTile::Power, &TTile::Spawn, &TTile::Flag,   &TTile::Team,
                                             &TTile::Lava,  &TTile::Ice,   &TTile::Turret, &TTile::Burst,
                                             &TTile::Wall,  &TTile::Invis, &TTile::Indes};
    const std::size_t count = CellCount();
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char stray = 0;
        // Goes through bytes, since reading a bool that holds neither 0 nor 1 is undefined. The
        // mask gives 0 for 0 and 1, while a byte of 6 leaves 6 and sends the cell to the rewrite
        // below, which stores 1.
        for (bool TTile::*flag : Flags)
            stray |= static_cast<unsigned char>(*reinterpret_cast<unsigned char*>(&(Cells[i].*flag)) & 0xFEu);
        if (stray == 0)
            continue;
        for (bool TTile::*flag : Flags) {
            unsigned char& byte = *reinterpret_cast<unsigned char*>(&(Cells[i].*flag));
            byte = byte != 0 ? 1 : 0;
        }
    }
}

} // namespace talvor
