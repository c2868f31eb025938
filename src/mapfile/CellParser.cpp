#include "CellParser.h"

namespace talvor {

namespace {

// How many cells pass between two progress reports.
constexpr std::size_t ProgressStride = 1u << 16;

// Reads one cell's fields into `tile` (which holds its reset contents).
// Returns false when the file ended inside the cell; the fields read so far
// are kept and the fields of the other kind are cleared all the same.
bool ReadCell(TokenReader& reader, TTile& tile)
{
    bool complete = false;
    if (!reader.Flag(tile.Wall, "the wall flag")) {
        return false;
    }
    if (tile.Wall) {
        complete = reader.Number(tile.TopTexture, "the top texture")
            && reader.Number(tile.NorthTexture, "the north texture")
            && reader.Number(tile.SouthTexture, "the south texture")
            && reader.Number(tile.EastTexture, "the east texture")
            && reader.Number(tile.WestTexture, "the west texture")
            && reader.Flag(tile.Invis, "the invisible flag")
            && reader.Flag(tile.Indes, "the indestructible flag");
        tile.PowerType = 0;
        tile.Spawn = tile.Flag = tile.Team = tile.Ice = tile.Lava = tile.Turret = tile.Burst = false;
    } else {
        complete = reader.Number(tile.TopTexture, "the top texture")
            && reader.Number(tile.PowerType, "the power-up kind")
            && reader.Flag(tile.Spawn, "the player spawn flag")
            && reader.Flag(tile.Flag, "the flag spawn flag")
            && reader.Flag(tile.Team, "the team flag")
            && reader.Flag(tile.Ice, "the ice flag")
            && reader.Flag(tile.Lava, "the lava flag")
            && reader.Flag(tile.Turret, "the turret flag")
            && reader.Flag(tile.Burst, "the burst arrow flag");
        tile.NorthTexture = tile.SouthTexture = tile.EastTexture = tile.WestTexture = 0;
        tile.Invis = tile.Indes = false;
        tile.Power = tile.PowerType != 0;
    }
    return complete;
}

// The fast path: a cell in its usual form (plain digits, white space
// between the fields), read straight from the buffer. It needs FastWindow
// bytes buffered, touches nothing, and returns nullptr for anything unusual
// (a sign, a long token, a bad flag ...), which the careful path then reads
// and reports.
constexpr std::size_t FastWindow = 256;
constexpr std::ptrdiff_t FastGuard = 200;

// Byte classes for the fast path: 1 white space, 2 digit, 0 anything else.
constexpr auto ByteClasses = [] {
    struct Table { unsigned char Class[256] {}; } table;
    for (int c = 0; c < 256; ++c)
        table.Class[c] = IsTokenSpace(static_cast<unsigned char>(c)) ? 1 : (c >= '0' && c <= '9') ? 2 : 0;
    return table;
}();

inline unsigned ClassOf(char c) { return ByteClasses.Class[static_cast<unsigned char>(c)]; }
inline bool Space(char c) { return ClassOf(c) == 1; }

inline const char* FastNumber(const char* p, const char* guard, std::int32_t& value)
{
    while (Space(*p))
        if (++p >= guard)
            return nullptr;
    // Most fields are one digit followed by a separator.
    if (ClassOf(p[0]) == 2 && ClassOf(p[1]) == 1) {
        value = p[0] - '0';
        return p + 1;
    }
    const char* digits = p;
    std::uint64_t v = 0;
    while (ClassOf(*p) == 2) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (++p >= guard || p - digits > 10)
            return nullptr;
    }
    if (p == digits || v > 2147483647u || !Space(*p))
        return nullptr;
    value = static_cast<std::int32_t>(v);
    return p;
}

inline const char* FastFlag(const char* p, const char* guard, bool& value)
{
    std::int32_t number;
    p = FastNumber(p, guard, number);
    if (!p || static_cast<std::uint32_t>(number) > 1)
        return nullptr;
    value = number == 1;
    return p;
}

const char* FastCell(const char* p, TTile& out)
{
    const char* const guard = p + FastGuard;
    TTile t;
    if (!(p = FastFlag(p, guard, t.Wall)) || !(p = FastNumber(p, guard, t.TopTexture)))
        return nullptr;
    if (t.Wall) {
        if (!(p = FastNumber(p, guard, t.NorthTexture)) || !(p = FastNumber(p, guard, t.SouthTexture))
            || !(p = FastNumber(p, guard, t.EastTexture)) || !(p = FastNumber(p, guard, t.WestTexture))
            || !(p = FastFlag(p, guard, t.Invis)) || !(p = FastFlag(p, guard, t.Indes)))
            return nullptr;
    } else {
        if (!(p = FastNumber(p, guard, t.PowerType)) || !(p = FastFlag(p, guard, t.Spawn))
            || !(p = FastFlag(p, guard, t.Flag)) || !(p = FastFlag(p, guard, t.Team))
            || !(p = FastFlag(p, guard, t.Ice)) || !(p = FastFlag(p, guard, t.Lava))
            || !(p = FastFlag(p, guard, t.Turret)) || !(p = FastFlag(p, guard, t.Burst)))
            return nullptr;
        t.Power = t.PowerType != 0;
    }
    out = t; // every field is either read or cleared, as the careful path does
    return p;
}

} // namespace

namespace {

// Reads cells [first, limit) into cells[0 ...], for a map `height` rows high.
CellRun ParseCellsInto(TokenReader& reader, TTile* cells, std::int32_t height, std::size_t first, std::size_t limit,
                       std::uint64_t stopOffset, ProgressSink* progress, std::uint64_t totalBytes)
{
    CellRun run;
    std::size_t index = first;
    try {
        for (; index < limit; ++index) {
            if (!reader.SkipSpace()) {
                run.EarlyEnd = true;
                break;
            }
            if (reader.Offset() >= stopOffset)
                break;
            if (progress && (index & (ProgressStride - 1)) == 0 && !progress->Report(reader.Offset(), totalBytes))
                throw OperationCancelled();
            if (reader.Prefetch(FastWindow) >= FastWindow) {
                if (const char* next = FastCell(reader.Position(), cells[index - first])) {
                    reader.Advance(next);
                    continue;
                }
            }
            if (!ReadCell(reader, cells[index - first])) {
                run.EarlyEnd = true;
                run.PartialCell = true;
                break;
            }
        }
    } catch (const MapFileError& error) {
        const auto rows = static_cast<std::size_t>(height);
        throw MapFileError("Cell (" + std::to_string(index / rows) + ", " + std::to_string(index % rows)
                               + "): " + error.what(),
                           error.ByteOffset);
    }
    run.Next = index;
    return run;
}

} // namespace

CellRun ParseCells(TokenReader& reader, TileGrid& grid, std::size_t first, std::size_t limit,
                   std::uint64_t stopOffset, ProgressSink* progress, std::uint64_t totalBytes)
{
    return ParseCellsInto(reader, grid.Data() + first, grid.Height(), first, limit, stopOffset, progress, totalBytes);
}

CellRun ParseCellRange(TokenReader& reader, TTile* cells, std::int32_t height, std::size_t first, std::size_t limit)
{
    return ParseCellsInto(reader, cells, height, first, limit, NoStopOffset, nullptr, 0);
}

FirstCell ReadFirstCell(TokenReader& reader, const MapHeader& header)
{
    FirstCell first;
    first.Tile = TileGrid::ResetTile(0, 0, header.Width, header.Height);
    // Cell 0 of a one-cell array: the same rules, the same messages.
    first.Run = ParseCellsInto(reader, &first.Tile, header.Height, 0, 1, NoStopOffset, nullptr, 0);
    return first;
}

void StoreFirstCell(TileGrid& grid, const FirstCell& first)
{
    grid.Data()[0] = first.Tile;
}

} // namespace talvor
