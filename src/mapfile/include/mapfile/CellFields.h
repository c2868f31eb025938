#pragma once

// The fields of a cell line, in the order the map file holds them: one table
// for a wall line and one for a floor line. The careful reader, the
// whole-line reader's forms, the line length the writer plans for and the
// fields a diff compares are all taken from these tables; the fast reading
// paths and the writer walk them at compile time, so a field added here
// reaches every path.

#include "mapdata/TTile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace talvor {

enum class FieldKind {
    Flag,    // "0" or "1"
    Team,    // a flag: "0" Team 1, "1" Team 2
    Texture, // a position in the texture list
    Number,  // any other signed 32-bit number (the power-up kind)
};

struct CellField {
    const char* Label; // in the reader's messages: "the top texture"
    const char* Name;  // in diffs: "Top"
    const char* Word;  // in a cell written out in words (textconv, merge conflicts): "top"
    FieldKind Kind;
    bool TTile::*FlagMember = nullptr;          // for Flag and Team
    std::int32_t TTile::*NumberMember = nullptr; // for Texture and Number

    constexpr bool IsFlag() const { return Kind == FieldKind::Flag || Kind == FieldKind::Team; }
};

constexpr CellField FlagField(const char* label, const char* name, const char* word, bool TTile::*member,
                              FieldKind kind = FieldKind::Flag)
{
    return CellField{label, name, word, kind, member, nullptr};
}
constexpr CellField NumberField(const char* label, const char* name, const char* word, std::int32_t TTile::*member,
                                FieldKind kind = FieldKind::Number)
{
    return CellField{label, name, word, kind, nullptr, member};
}

// A wall line: the wall flag "1", then the five face textures and the two
// wall options.
inline constexpr std::array<CellField, 8> WallLineFields = {{
    FlagField("the wall flag", "Wall", "wall", &TTile::Wall),
    NumberField("the top texture", "Top", "top", &TTile::TopTexture, FieldKind::Texture),
    NumberField("the north texture", "North", "north", &TTile::NorthTexture, FieldKind::Texture),
    NumberField("the south texture", "South", "south", &TTile::SouthTexture, FieldKind::Texture),
    NumberField("the east texture", "East", "east", &TTile::EastTexture, FieldKind::Texture),
    NumberField("the west texture", "West", "west", &TTile::WestTexture, FieldKind::Texture),
    FlagField("the invisible flag", "Invisible", "invisible", &TTile::Invis),
    FlagField("the indestructible flag", "Indestructible", "indestructible", &TTile::Indes),
}};

// A floor line: the wall flag "0", the top texture, the power-up kind and
// the floor options. Ice comes before Lava, as the game reads them.
inline constexpr std::array<CellField, 10> FloorLineFields = {{
    FlagField("the wall flag", "Wall", "wall", &TTile::Wall),
    NumberField("the top texture", "Top", "top", &TTile::TopTexture, FieldKind::Texture),
    NumberField("the power-up kind", "PowerUp", "power-up", &TTile::PowerType),
    FlagField("the player spawn flag", "Spawn", "spawn", &TTile::Spawn),
    FlagField("the flag spawn flag", "Flag", "flag", &TTile::Flag),
    FlagField("the team flag", "Team", "team", &TTile::Team, FieldKind::Team),
    FlagField("the ice flag", "Ice", "ice", &TTile::Ice),
    FlagField("the lava flag", "Lava", "lava", &TTile::Lava),
    FlagField("the turret flag", "Turret", "turret", &TTile::Turret),
    FlagField("the burst arrow flag", "Burst", "burst", &TTile::Burst),
}};

// Both lines start with the same fields: the wall flag, which decides the
// line's kind, and the top texture.
inline constexpr std::size_t SharedLeadingFields = 2;

constexpr bool SameMember(const CellField& a, const CellField& b)
{
    return a.FlagMember == b.FlagMember && a.NumberMember == b.NumberMember;
}
static_assert(SameMember(WallLineFields[0], FloorLineFields[0]) && WallLineFields[0].FlagMember == &TTile::Wall
                  && SameMember(WallLineFields[1], FloorLineFields[1]),
              "both lines start with the wall flag and the top texture");

// Every field a file stores, once: a wall line's, then a floor line's after
// the shared ones. The order in which a diff lists a cell's changes.
inline constexpr std::size_t StoredFieldCount = WallLineFields.size() + FloorLineFields.size() - SharedLeadingFields;
inline constexpr std::array<CellField, StoredFieldCount> StoredCellFields = [] {
    std::array<CellField, StoredFieldCount> all {};
    std::size_t n = 0;
    for (const CellField& field : WallLineFields)
        all[n++] = field;
    for (std::size_t k = SharedLeadingFields; k < FloorLineFields.size(); ++k)
        all[n++] = FloorLineFields[k];
    return all;
}();

// The line table for a cell of this kind.
template <typename Visit> decltype(auto) WithLineFields(bool wall, Visit&& visit)
{
    return wall ? visit(WallLineFields) : visit(FloorLineFields);
}

// A field of a table as a compile-time constant (decltype(field)::Value),
// for the paths that walk the tables unrolled.
template <const auto& Table, std::size_t K> struct FieldAt {
    static constexpr CellField Value = Table[K];
};

// Calls `visit(field)` for each field of `Table` after the wall flag, in
// order, each as a FieldAt, as long as it returns true; returns whether it
// always did.
template <const auto& Table, typename Visit> constexpr bool ForFieldsAfterWall(Visit&& visit)
{
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
        return (visit(FieldAt<Table, K + 1>{}) && ...);
    }(std::make_index_sequence<Table.size() - 1>());
}

// The same over the table of a wall line or of a floor line.
template <typename Visit> constexpr bool ForLineFieldsAfterWall(bool wall, Visit&& visit)
{
    return wall ? ForFieldsAfterWall<WallLineFields>(visit) : ForFieldsAfterWall<FloorLineFields>(visit);
}

// A field's value as the file holds it (a flag as 0 or 1).
constexpr std::int32_t FieldValue(const TTile& tile, const CellField& field)
{
    return field.IsFlag() ? (tile.*field.FlagMember ? 1 : 0) : tile.*field.NumberMember;
}

// Sets a field from the value a file holds (a flag from 0 or 1).
constexpr void SetFieldValue(TTile& tile, const CellField& field, std::int32_t value)
{
    if (field.IsFlag())
        tile.*field.FlagMember = value != 0;
    else
        tile.*field.NumberMember = value;
}

// Power is not stored: a floor cell spawns a power-up exactly when it has a
// kind. (A wall keeps Power as it was.)
constexpr void DerivePower(TTile& tile)
{
    if (!tile.Wall)
        tile.Power = tile.PowerType != 0;
}

// What the reader does once a cell's fields are read: the fields of the
// other kind of line, which the file does not hold, are cleared, and Power
// is derived.
constexpr void ClearOtherKindsFields(TTile& tile)
{
    auto clear = [&tile](const auto& other) {
        for (std::size_t k = SharedLeadingFields; k < other.size(); ++k)
            SetFieldValue(tile, other[k], 0);
    };
    if (tile.Wall)
        clear(FloorLineFields);
    else
        clear(WallLineFields);
    DerivePower(tile);
}

// The longest line of a table as the writer writes it: flags of one byte,
// numbers of up to 11 ("-2147483648"), a TAB between fields, CR LF.
template <std::size_t N> constexpr std::size_t LongestLineBytes(const std::array<CellField, N>& fields)
{
    std::size_t bytes = N - 1 + 2;
    for (const CellField& field : fields)
        bytes += field.IsFlag() ? 1 : 11;
    return bytes;
}
inline constexpr std::size_t MaxCellLineBytes =
    LongestLineBytes(WallLineFields) > LongestLineBytes(FloorLineFields) ? LongestLineBytes(WallLineFields)
                                                                         : LongestLineBytes(FloorLineFields);

} // namespace talvor
