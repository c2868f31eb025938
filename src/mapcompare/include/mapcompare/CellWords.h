#pragma once

// A cell and the values of its fields in the words a level designer knows:
// texture positions with their names, power-up kinds with theirs. textconv,
// diff and merge all show cells this way. The texts are not escaped for the
// terminal; whoever prints them does that, line by line, or gives the
// texture names already made safe: every other word is printable ASCII
// without a backslash, which escaping leaves as it is.

#include "mapfile/CellFields.h"
#include "mapfile/TextureList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// A texture list's names by position, each reached in one step (a
// TextureList walks up to 63 names to one). Views into `list`, which must
// outlive it.
class TextureNames {
public:
    explicit TextureNames(const TextureList& list);
    // The names as `shown` makes them (safe for a terminal, say), held here.
    TextureNames(const TextureList& list, std::string (*shown)(std::string_view));
    // The name at `index`, or nothing outside the list.
    std::optional<std::string_view> At(std::int32_t index) const;
    // Texture 0 of a map without textures: what every cell of a new map
    // holds, shown as the bare number (as check lets it be).
    bool Unset(std::int32_t index) const { return Names.empty() && Shown.empty() && index == 0; }

private:
    std::vector<std::string_view> Names; // views into the list
    std::vector<std::string> Shown;      // or the names as `shown` made them
};

// "rock.bmp", or "7 (not in the list)" ("0" in a map without textures).
std::string TextureWord(std::int32_t index, const TextureNames& names);
void AppendTextureWord(std::string& out, std::int32_t index, const TextureNames& names);

// A field's value as a diff shows it: a texture "1 (brick.bmp)" or "9 (not
// in the list)" ("0" in a map without textures), a power-up kind "3 (Missile)", "0 (none)" or "42 (no such
// power-up)", a team 1 or 2, a flag 0 or 1.
std::string FieldValueText(const CellField& field, std::int32_t value, const TextureNames& names);

// The cell in words, the fields of its line in file order: "wall top=rock.bmp
// north=rock.bmp south=... invisible indestructible", "floor top=sand.bmp
// power-up=3 (Missile) spawn team=2 lava". Flags are named when set, the
// team when it is team 2, the power-up when there is one; textures always.
void AppendCellWords(std::string& out, const TTile& cell, const TextureNames& names);
std::string CellWords(const TTile& cell, const TextureNames& names);

} // namespace talvor
