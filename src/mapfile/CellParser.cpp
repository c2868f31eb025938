#include "CellParser.h"

#include "mapfile/CellFields.h"
#include "CommonLines.h"
#include "VectorBytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>


namespace talvor {

namespace {

// How a cell is read (ParseCellsInto), in the order the paths are tried:
//  1. The vector path (VectorRun), where the processor has SSE2 and the
//     buffer holds a whole window: first ReadCommonLines (SSSE3), which
//     takes many cells whose line is one of the common forms (flags and
//     one- or two-digit numbers, one TAB or space between fields) at once,
//     then VectorCell for one such line at a time. Either stops at the
//     first line that is not of that form, at `stopOffset` and before a
//     progress report is due.
//  2. The fast path (FastCell): any cell of plain digits and white space,
//     read straight from the buffer.
//  3. The careful path (ReadCell): the token reader, token by token, for
//     everything else: signs, long numbers, bad values (which it reports
//     with their line and column) and a file that ends inside a cell.
// Every path reads each cell exactly as the careful one does; each notes
// the first cell that does not stand alone on its line.

// How many cells pass between two progress reports.
constexpr std::size_t ProgressStride = 1u << 16;

// Reads one cell's fields into `tile` (which holds its reset contents).
// Returns false when the file ended inside the cell; the fields read so far
// are kept and the fields of the other kind are cleared all the same.
bool ReadCell(TokenReader& reader, TTile& tile)
{
    if (!reader.Flag(tile.Wall, WallLineFields[0].Label))
        return false;
    const bool complete = WithLineFields(tile.Wall, [&](const auto& fields) {
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const CellField& field = fields[k];
            if (!(field.IsFlag() ? reader.Flag(tile.*field.FlagMember, field.Label)
                                 : reader.Number(tile.*field.NumberMember, field.Label)))
                return false;
        }
        return true;
    });
    ClearOtherKindsFields(tile);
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
    if (!(p = FastFlag(p, guard, t.Wall)))
        return nullptr;
    const bool whole = ForLineFieldsAfterWall(t.Wall, [&](auto at) {
        constexpr CellField field = decltype(at)::Value;
        if constexpr (field.IsFlag())
            p = FastFlag(p, guard, t.*field.FlagMember);
        else
            p = FastNumber(p, guard, t.*field.NumberMember);
        return p != nullptr;
    });
    if (!whole)
        return nullptr;
    DerivePower(t); // a new tile holds nothing of the other kind
    out = t; // every field is either read or cleared, as the careful path does
    return p;
}

#if defined(__SSE2__)
// The vector path: the common line, its fields of one or two digits
// separated by white space, read from one 32-byte window. Digit and white
// space bytes are found 16 at a time; the fields are the runs of digits.
// Anything else before the cell's end (a sign, another byte, a longer
// number, a cell that does not end inside the window, a flag that is not 0
// or 1) returns nullptr for the other paths to read.
constexpr unsigned VectorWindow = 32;

// Bit i set where byte i of the window is a line end (LF).
inline std::uint32_t LineEndBytes(const char* p)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const auto low = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf)));
    const auto high = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), lf)));
    return low | high << 16;
}

inline void ClassifyBytes(const char* p, std::uint32_t& digits, std::uint32_t& spaces)
{
    std::uint32_t lowDigits, lowSpaces, highDigits, highSpaces;
    ClassifyTokenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lowDigits, lowSpaces);
    ClassifyTokenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), highDigits, highSpaces);
    digits = lowDigits | highDigits << 16;
    spaces = lowSpaces | highSpaces << 16;
}

// Bits 0 .. n-1 (n at most 32).
inline std::uint32_t LowBits(unsigned n) { return static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1); }

// Also tells whether a line end lies among the cell's fields (`inside`) and
// in the white space it steps over after them (`after`).
const char* VectorCell(const char* p, TTile& out, bool& inside, bool& after)
{
    std::uint32_t digits, spaces;
    ClassifyBytes(p, digits, spaces);
    // Bit i of `starts` marks the first digit of a field (the byte before
    // the window is the white space before the cell).
    std::uint32_t starts = digits & ~(digits << 1);
    const std::uint64_t wideDigits = digits;
    unsigned end = 0;
    unsigned badFlags = 0;
    // The next field's value, without branches. When the window has no
    // more fields it reads past the window's last byte (the caller has 256
    // bytes buffered) and sets `end` past it, which the checks below refuse.
    auto field = [&]() {
        const auto start = static_cast<unsigned>(__builtin_ctz(starts | 0x80000000u));
        starts &= starts - 1;
        const auto twoDigits = static_cast<unsigned>((wideDigits >> (start + 1)) & 1);
        const int first = p[start] - '0';
        const int second = p[start + 1] - '0';
        end = start + twoDigits;
        return static_cast<std::int32_t>(twoDigits ? first * 10 + second : first);
    };
    auto flag = [&]() {
        const std::int32_t value = field();
        badFlags |= static_cast<std::uint32_t>(value) > 1 ? 1u : 0u;
        return value == 1;
    };
    if (!(digits & 1u))
        return nullptr;
    TTile t;
    t.Wall = flag();
    ForLineFieldsAfterWall(t.Wall, [&](auto at) {
        constexpr CellField stored = decltype(at)::Value;
        if constexpr (stored.IsFlag())
            t.*stored.FlagMember = flag();
        else
            t.*stored.NumberMember = field();
        return true;
    });
    DerivePower(t); // a new tile holds nothing of the other kind
    // The last field ends before the window's last byte; no field up to it
    // has three digits or more; every byte up to the one after it is a
    // digit or white space (so that one is white space).
    if (end >= VectorWindow - 1 || badFlags)
        return nullptr;
    const std::uint32_t threeDigits = digits & (digits >> 1) & (digits >> 2);
    const std::uint32_t others = ~(digits | spaces);
    if ((threeDigits & LowBits(end + 1)) || (others & LowBits(end + 2)))
        return nullptr;
    out = t;
    // Step over the white space to the next token when the window shows it.
    unsigned stop = end + 1;
    if (starts != 0) {
        const auto next = static_cast<unsigned>(__builtin_ctz(starts));
        if ((others & LowBits(next)) == 0)
            stop = next;
    }
    const std::uint32_t lineEnds = LineEndBytes(p);
    inside = (lineEnds & LowBits(end + 1)) != 0;
    after = (lineEnds & LowBits(stop) & ~LowBits(end + 1)) != 0;
    return p + stop;
}
#endif

#if defined(__SSE2__)
// Reads common lines with the vector path from cell `index` (at cells[0])
// on, as long as each starts at a token, before `stopOffset`, with the fast
// window buffered behind it, and before the next progress report is due
// (cells whose index is a multiple of ProgressStride are left to the caller).
// Returns the index of the first cell it left; the reader stands before it.
// Notes in `run` the first cell that does not stand alone on its line. A
// common line does: only the first of a stretch may not begin its line.
std::size_t VectorRun(TokenReader& reader, TTile* cells, std::size_t index, std::size_t limit,
                      std::uint64_t stopOffset, CellRun& run)
{
    const char* const start = reader.Position();
    const std::uint64_t base = reader.Offset();
    const char* p = start;
    const std::size_t buffered = reader.Buffered();
    const std::uint64_t room = stopOffset - base;
    const char* const last = p + std::min<std::uint64_t>(room, buffered - FastWindow);
    const std::size_t runEnd = std::min(limit, (index | (ProgressStride - 1)) + 1);
    const bool lines = CommonLinesAvailable();
    bool lineStart = reader.NextTokenStartsLine();
    std::size_t i = index;
    while (i < runEnd && p < last) {
        if (lines) {
            const char* const from = p;
            if (const std::size_t read = ReadCommonLines(p, last, cells + (i - index), runEnd - i)) {
                if (!lineStart)
                    run.NoteShift(i, base + static_cast<std::uint64_t>(from - start));
                lineStart = true;
                i += read;
            }
            if (i == runEnd || p >= last)
                break;
        }
        bool inside = false, after = false;
        const char* next = VectorCell(p, cells[i - index], inside, after);
        if (!next)
            break;
        if (!lineStart || inside)
            run.NoteShift(i, base + static_cast<std::uint64_t>(p - start));
        lineStart = after;
        p = next;
        ++i;
    }
    reader.Advance(p);
    if (lineStart)
        reader.MarkLineStart();
    else
        reader.MarkToken();
    return i;
}
#endif

// Where cells [first, limit) go: cell `first` at Cells[0], of a map
// Width x Height.
struct CellTarget {
    TTile* Cells;
    std::int32_t Width;
    std::int32_t Height;
};

// Reads cells [first, limit) into `target`, taking the ways `Paths` allows.
template <CellPaths Paths>
CellRun ParseCellsInto(TokenReader& reader, const CellTarget& target, std::size_t first, std::size_t limit,
                       std::uint64_t stopOffset, ProgressSink* progress, std::uint64_t totalBytes)
{
    TTile* const cells = target.Cells;
    CellRun run;
    std::size_t index = first;
    const auto rows = static_cast<std::size_t>(target.Height);
    try {
        while (index < limit) {
            if (!reader.SkipSpace()) {
                run.EarlyEnd = true;
                break;
            }
            if (reader.Offset() >= stopOffset)
                break;
            if (progress && (index & (ProgressStride - 1)) == 0 && !progress->Report(reader.Offset(), totalBytes))
                throw OperationCancelled();
            if (Paths != CellPaths::Careful && reader.Prefetch(FastWindow) >= FastWindow) {
#if defined(__SSE2__)
                if (Paths == CellPaths::All) {
                    const std::size_t next = VectorRun(reader, cells + (index - first), index, limit, stopOffset, run);
                    if (next != index) {
                        index = next;
                        continue;
                    }
                }
#endif
                const char* const at = reader.Position();
                if (const char* next = FastCell(at, cells[index - first])) {
                    if (!reader.NextTokenStartsLine() || std::memchr(at, '\n', static_cast<std::size_t>(next - at)))
                        run.NoteShift(index, reader.Offset());
                    reader.Advance(next);
                    reader.MarkToken();
                    ++index;
                    continue;
                }
            }
            // The careful path starts from the cell's reset contents, which
            // a cell the file ends inside keeps in the fields it lacks.
            TTile tile = TileGrid::ResetTile(static_cast<std::int32_t>(index / rows),
                                             static_cast<std::int32_t>(index % rows), target.Width, target.Height);
            const bool startsLine = reader.NextTokenStartsLine();
            const std::uint64_t at = reader.Offset();
            const std::uint64_t lineEnds = reader.LineEndsPassed();
            bool complete = false;
            try {
                complete = ReadCell(reader, tile);
            } catch (const MapFileError&) {
                // The refused cell may itself stand off its line before the
                // line of the bad field.
                if (!startsLine || reader.LineEndsPassed() != lineEnds)
                    run.NoteShift(index, at);
                throw;
            }
            cells[index - first] = tile;
            if (!startsLine || (complete && reader.LineEndsPassed() != lineEnds))
                run.NoteShift(index, at);
            if (!complete) {
                run.EarlyEnd = true;
                run.PartialCell = true;
                break;
            }
            ++index;
        }
        // The map's last cell: more tokens on its line are a field too many.
        const auto cellCount = static_cast<std::size_t>(target.Width) * rows;
        if (index == cellCount && !run.EarlyEnd && reader.SkipSpace() && !reader.NextTokenStartsLine())
            run.NoteShift(index - 1, reader.Offset());
    } catch (const MapFileError& error) {
        MapFileError located("Cell (" + std::to_string(index / rows) + ", " + std::to_string(index % rows)
                                 + "): " + error.what(),
                             error.ByteOffset);
        located.CellIndex = index;
        run.NoteIn(located);
        throw located;
    }
    run.Next = index;
    return run;
}

CellRun ParseCellsWith(CellPaths paths, TokenReader& reader, const CellTarget& target, std::size_t first,
                       std::size_t limit, std::uint64_t stopOffset, ProgressSink* progress, std::uint64_t totalBytes)
{
    switch (paths) {
    case CellPaths::Careful:
        return ParseCellsInto<CellPaths::Careful>(reader, target, first, limit, stopOffset, progress, totalBytes);
    case CellPaths::Scalar:
        return ParseCellsInto<CellPaths::Scalar>(reader, target, first, limit, stopOffset, progress, totalBytes);
    case CellPaths::All:
        break;
    }
    return ParseCellsInto<CellPaths::All>(reader, target, first, limit, stopOffset, progress, totalBytes);
}

} // namespace

CellRun ParseCells(TokenReader& reader, TileGrid& grid, std::size_t first, std::size_t limit,
                   std::uint64_t stopOffset, ProgressSink* progress, std::uint64_t totalBytes, CellPaths paths)
{
    return ParseCellsWith(paths, reader, CellTarget{grid.Data() + first, grid.Width(), grid.Height()}, first, limit,
                          stopOffset, progress, totalBytes);
}

CellRun ParseCellRange(TokenReader& reader, TTile* cells, std::int32_t width, std::int32_t height, std::size_t first,
                       std::size_t limit, std::uint64_t stopOffset)
{
    return ParseCellsWith(CellPaths::All, reader, CellTarget{cells, width, height}, first, limit, stopOffset, nullptr,
                          0);
}

FirstCell ReadFirstCell(TokenReader& reader, const MapHeader& header, CellPaths paths)
{
    FirstCell first;
    first.Tile = TileGrid::ResetTile(0, 0, header.Width, header.Height);
    // Cell 0 of a one-cell array: the same rules, the same messages.
    first.Run = ParseCellsWith(paths, reader, CellTarget{&first.Tile, header.Width, header.Height}, 0, 1, NoStopOffset,
                               nullptr, 0);
    return first;
}

void StoreFirstCell(TileGrid& grid, const FirstCell& first)
{
    grid.Data()[0] = first.Tile;
}

} // namespace talvor
