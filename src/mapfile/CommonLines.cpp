#include "CommonLines.h"

#include "mapfile/CellFields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define TALVOR_COMMON_LINES 1
#include "VectorBytes.h"

#include <tmmintrin.h>
#endif

namespace talvor {

#if defined(TALVOR_COMMON_LINES)

namespace {

// A common line is known by where its digits stand: bit i of its digit mask
// is set when byte i of the line is a digit. Each form (wall or floor, and
// which numbers have two digits) has its own mask; the mask, with bit 31 set
// for a line that starts with "1" (a wall), is the line's key. The 36 keys
// are hashed into a small table by a multiplier chosen when the table is
// made; a line whose key is not in the table is not a common line.
constexpr unsigned MaxLine = 24; // the LF stands before this byte
constexpr std::uint32_t WallKeyBit = 1u << 31;
constexpr int SlotBits = 8;

struct alignas(16) LineForm {
    // Byte indices into the line for the tens and units digit of each
    // field, for its first and second 16 bytes (0x80: none, reads as 0).
    std::uint8_t TensLow[16], TensHigh[16], UnitsLow[16], UnitsHigh[16];
    // The largest value each field may take: 1 for flags, 99 for numbers,
    // 0 for a floor's wall flag and for the lanes past the last field.
    std::uint8_t Limit[16];
    std::uint32_t Key = ~std::uint32_t{0}; // no line has this key (bit 24 and up are clear)
    bool Wall = false;
};

// Where each field value goes in a TTile, for each kind of line: three
// shuffles of the field values (lane k holds field k) give its 40 bytes.
struct TileLayout {
    __m128i Bytes[3];
};

constexpr std::uint8_t None = 0x80;

struct FormTable {
    LineForm Slots[1u << SlotBits];
    std::uint64_t Multiplier = 0;
    TileLayout WallLayout {}, FloorLayout {};

    unsigned SlotOf(std::uint32_t key) const
    {
        return static_cast<unsigned>((std::uint64_t{key} * Multiplier) >> (64 - SlotBits));
    }
};

// Where a member lies in a tile.
std::size_t OffsetIn(const CellField& field)
{
    static const TTile probe;
    const void* member = field.IsFlag() ? static_cast<const void*>(&(probe.*field.FlagMember))
                                        : static_cast<const void*>(&(probe.*field.NumberMember));
    return static_cast<std::size_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(&probe));
}

// Field k's byte in a tile: the low byte of the member that a line's field
// k goes to (a number's other bytes stay 0; the lines hold numbers below 100).
template <std::size_t N> TileLayout MakeLayout(const std::array<CellField, N>& fields)
{
    std::uint8_t bytes[48];
    std::memset(bytes, None, sizeof bytes);
    for (std::size_t k = 0; k < N; ++k) {
        bytes[OffsetIn(fields[k])] = static_cast<std::uint8_t>(k);
        // Power is PowerType clamped to 1 after the shuffle.
        if (fields[k].NumberMember == &TTile::PowerType)
            bytes[offsetof(TTile, Power)] = static_cast<std::uint8_t>(k);
    }
    TileLayout layout;
    for (int i = 0; i < 3; ++i)
        layout.Bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    return layout;
}

static_assert(sizeof(TTile) == 40 && offsetof(TTile, Power) == 0 && offsetof(TTile, PowerType) == 4,
              "the common lines write a tile's 40 bytes in three stores, Power in the first byte");

// Fills `form` for a line of the given field lengths; returns its key.
template <std::size_t N> LineForm MakeForm(const std::array<CellField, N>& table, bool wall, const int* lengths)
{
    const int fields = static_cast<int>(N);
    LineForm form;
    std::memset(form.TensLow, None, sizeof form.TensLow);
    std::memset(form.TensHigh, None, sizeof form.TensHigh);
    std::memset(form.UnitsLow, None, sizeof form.UnitsLow);
    std::memset(form.UnitsHigh, None, sizeof form.UnitsHigh);
    std::memset(form.Limit, 0, sizeof form.Limit);
    auto setIndex = [](std::uint8_t* low, std::uint8_t* high, int field, unsigned at) {
        (at < 16 ? low : high)[field] = static_cast<std::uint8_t>(at % 16);
    };
    std::uint32_t digits = 0;
    unsigned at = 0;
    for (int k = 0; k < fields; ++k) {
        if (lengths[k] == 2)
            setIndex(form.TensLow, form.TensHigh, k, at);
        setIndex(form.UnitsLow, form.UnitsHigh, k, at + static_cast<unsigned>(lengths[k]) - 1);
        for (int d = 0; d < lengths[k]; ++d)
            digits |= 1u << (at + static_cast<unsigned>(d));
        at += static_cast<unsigned>(lengths[k]) + 1;
        form.Limit[k] = table[static_cast<std::size_t>(k)].IsFlag() ? 1 : 99;
    }
    form.Limit[0] = wall ? 1 : 0;
    form.Key = digits | (wall ? WallKeyBit : 0);
    form.Wall = wall;
    return form;
}

// How many numbers (fields that are not flags) a line holds.
template <std::size_t N> constexpr unsigned NumbersOf(const std::array<CellField, N>& table)
{
    unsigned numbers = 0;
    for (const CellField& field : table)
        numbers += field.IsFlag() ? 0 : 1;
    return numbers;
}

// A line's forms: each of its numbers one or two digits long.
template <std::size_t N> constexpr int FormsOf(const std::array<CellField, N>& table)
{
    return 1 << NumbersOf(table);
}

// The longest common line, every number two digits, fits before MaxLine.
template <std::size_t N> constexpr bool FitsInReach(const std::array<CellField, N>& table)
{
    return N + NumbersOf(table) + (N - 1) < MaxLine;
}
static_assert(FitsInReach(WallLineFields) && FitsInReach(FloorLineFields), "a common line ends within MaxLine bytes");

// The forms of the lines of `table`, those that start with "1" when `wall`.
template <std::size_t N> void AddForms(const std::array<CellField, N>& table, bool wall, LineForm* forms, int& count)
{
    for (unsigned shape = 0; shape < (1u << NumbersOf(table)); ++shape) {
        int lengths[N];
        unsigned number = 0;
        for (std::size_t k = 0; k < N; ++k)
            lengths[k] = !table[k].IsFlag() && ((shape >> number++) & 1) ? 2 : 1;
        forms[count++] = MakeForm(table, wall, lengths);
    }
}

FormTable MakeTable()
{
    // Every line whose numbers have one or two digits; flags have one.
    LineForm forms[FormsOf(WallLineFields) + FormsOf(FloorLineFields)];
    int count = 0;
    AddForms(WallLineFields, true, forms, count);
    AddForms(FloorLineFields, false, forms, count);
    // A multiplier that gives every key a slot of its own; the search is
    // deterministic and ends within a few dozen tries.
    FormTable table;
    std::uint64_t seed = 0x9e3779b97f4a7c15u;
    for (;;) {
        seed += 0x9e3779b97f4a7c15u;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        table.Multiplier = (z ^ (z >> 31)) | 1;
        bool taken[1u << SlotBits] = {};
        bool clash = false;
        for (int i = 0; i < count && !clash; ++i) {
            const unsigned slot = table.SlotOf(forms[i].Key);
            clash = taken[slot];
            taken[slot] = true;
        }
        if (!clash)
            break;
    }
    for (int i = 0; i < count; ++i)
        table.Slots[table.SlotOf(forms[i].Key)] = forms[i];
    table.WallLayout = MakeLayout(WallLineFields);
    table.FloorLayout = MakeLayout(FloorLineFields);
    return table;
}

const FormTable& Forms()
{
    static const FormTable table = MakeTable();
    return table;
}

__attribute__((target("ssse3"))) inline __m128i DigitValues(__m128i bytes)
{
    return _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
}

__attribute__((target("ssse3"))) std::size_t ReadLines(const FormTable& table, const char*& pos, const char* last,
                                                       TTile* cells, std::size_t count)
{
    const char* p = pos;
    std::size_t read = 0;
    const __m128i powerClamp = _mm_setr_epi8(1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    while (read < count && p < last) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i lowValues = DigitValues(low);
        const __m128i highValues = DigitValues(high);
        std::uint32_t lowDigits, lowSpaces, highDigits, highSpaces;
        ClassifyTokenBytes(low, lowDigits, lowSpaces);
        ClassifyTokenBytes(high, highDigits, highSpaces);
        const std::uint32_t digits = lowDigits | highDigits << 16;
        const std::uint32_t spaces = lowSpaces | highSpaces << 16;
        const auto lowFeeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_set1_epi8('\n'))));
        const auto highFeeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_set1_epi8('\n'))));
        // The line: the bytes before its LF.
        const auto length = static_cast<unsigned>(__builtin_ctz(lowFeeds | highFeeds << 16 | 1u << MaxLine));
        const unsigned line = (1u << length) - 1;
        const std::uint32_t key = (digits & line) | (p[0] == '1' ? WallKeyBit : 0);
        const LineForm& form = table.Slots[table.SlotOf(key)];
        // A line of another form, or with a byte that is neither digit nor
        // white space, or with no LF in reach.
        if (form.Key != key || ((digits | spaces) & line) != line || length == MaxLine)
            break;
        const __m128i tens = _mm_or_si128(
            _mm_shuffle_epi8(lowValues, _mm_load_si128(reinterpret_cast<const __m128i*>(form.TensLow))),
            _mm_shuffle_epi8(highValues, _mm_load_si128(reinterpret_cast<const __m128i*>(form.TensHigh))));
        const __m128i units = _mm_or_si128(
            _mm_shuffle_epi8(lowValues, _mm_load_si128(reinterpret_cast<const __m128i*>(form.UnitsLow))),
            _mm_shuffle_epi8(highValues, _mm_load_si128(reinterpret_cast<const __m128i*>(form.UnitsHigh))));
        const __m128i twice = _mm_add_epi8(tens, tens);
        const __m128i eight = _mm_add_epi8(_mm_add_epi8(twice, twice), _mm_add_epi8(twice, twice));
        const __m128i fields = _mm_add_epi8(units, _mm_add_epi8(eight, twice));
        const __m128i limit = _mm_load_si128(reinterpret_cast<const __m128i*>(form.Limit));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(fields, limit), limit)) != 0xffff)
            break; // a flag other than 0 or 1, or a floor line that starts with another digit
        const TileLayout& layout = form.Wall ? table.WallLayout : table.FloorLayout;
        char* out = reinterpret_cast<char*>(cells + read);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_min_epu8(_mm_shuffle_epi8(fields, layout.Bytes[0]), powerClamp));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(fields, layout.Bytes[1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(fields, layout.Bytes[2]));
        p += length + 1;
        ++read;
    }
    pos = p;
    return read;
}

} // namespace

bool CommonLinesAvailable()
{
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

std::size_t ReadCommonLines(const char*& p, const char* last, TTile* cells, std::size_t count)
{
    return ReadLines(Forms(), p, last, cells, count);
}

#else

bool CommonLinesAvailable()
{
    return false;
}

std::size_t ReadCommonLines(const char*&, const char*, TTile*, std::size_t)
{
    return 0;
}

#endif

} // namespace talvor
