/*
 * Writes a cell, or one field of it, as words and numbers for a reader. AppendCellWords() goes
 * through the fields of the cell's line and hands textures and power-ups to helpers that append to
 * the same string; TextureWord() and CellWords() wrap the appending forms to return a string of
 * their own. Texture names come from a TextureNames, which finds a name by its index or tells that
 * there is none.
 */
#include "mapcompare/CellWords.h"

#include "mapdata/PowerUps.h"

#include <charconv>

namespace talvor {

TextureNames::TextureNames(const TextureList& list)
{
    Names.reserve(list.size());
    for (const std::string_view name : list)
        Names.push_back(name);
}

TextureNames::TextureNames(const TextureList& list, std::string (*shown)(std::string_view))
{
    Shown.reserve(list.size());
    for (const std::string_view name : list)
        Shown.push_back(shown(name));
}

std::optional<std::string_view> TextureNames::At(std::int32_t index) const
{
    // Each constructor fills just one of the two lists, so an empty Shown means that Names is the
    // one to read; for an empty texture list both are empty and no index has a name.
    const std::size_t count = Shown.empty() ? Names.size() : Shown.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(index);
    return Shown.empty() ? Names[at] : std::string_view(Shown[at]);
}

namespace {

void AppendNumber(std::string& out, std::int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, and to_chars adds no terminator, so the
    // call can't run out of room.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendPowerUpValue(std::string& out, std::int32_t kind)
{
    if (kind == 0) {
        out += "0 (none)";
        return;
    }
    const std::string_view name = PowerUpName(kind);
    AppendNumber(out, kind);
    ((out += " (") += name.empty() ? std::string_view("no such power-up") : name) += ')';
}

std::string PowerUpValue(std::int32_t kind)
{
    std::string text;
    AppendPowerUpValue(text, kind);
    return text;
}

} // namespace

void AppendTextureWord(std::string& out, std::int32_t index, const TextureNames& names)
{
    if (const std::optional<std::string_view> name = names.At(index)) {
        out += *name;
        return;
    }
    // With three names, index 7 becomes "7 (not in the list)", unless Unset() accepts it, which
    // leaves the bare number.
    AppendNumber(out, index);
    if (!names.Unset(index))
        out += " (not in the list)";
}

std::string TextureWord(std::int32_t index, const TextureNames& names)
{
    std::string word;
    AppendTextureWord(word, index, names);
    return word;
}

std::string FieldValueText(const CellField& field, std::int32_t value, const TextureNames& names)
{
    switch (field.Kind) {
    case FieldKind::Texture: {
        if (names.Unset(value))
            return "0";
        const std::optional<std::string_view> name = names.At(value);
        return std::to_string(value) + " (" + (name ? std::string(*name) : std::string("not in the list")) + ")";
    }
    case FieldKind::Number:
        return PowerUpValue(value);
    case FieldKind::Team:
        // The team is stored from 0 and shown from 1.
        return value ? "2" : "1";
    case FieldKind::Flag:
        break;
    }
    return value ? "1" : "0";
}

void AppendCellWords(std::string& out, const TTile& cell, const TextureNames& names)
{
    out += cell.Wall ? "wall" : "floor";
    // Each field a constant: its word and kind are known where it is written.
    ForLineFieldsAfterWall(cell.Wall, [&](auto at) {
        constexpr CellField field = decltype(at)::Value;
        constexpr std::string_view word = field.Word;
        const std::int32_t value = FieldValue(cell, field);
        if constexpr (field.Kind == FieldKind::Texture) {
            // The chained += yields `out` itself, so the space, the word and the "=" are in place
            // before the value follows.
            AppendTextureWord(((out += ' ') += word) += '=', value, names);
        } else if constexpr (field.Kind == FieldKind::Number) {
            if (value != 0)
                AppendPowerUpValue(((out += ' ') += word) += '=', value);
        } else if constexpr (field.Kind == FieldKind::Team) {
            // Team 1 is stored as 0 and left unsaid, as are a power-up kind of 0 and a flag that
            // is not set.
            if (value != 0)
                ((out += ' ') += word) += "=2";
        } else {
            if (value != 0)
                (out += ' ') += word;
        }
        return true;
    });
}

std::string CellWords(const TTile& cell, const TextureNames& names)
{
    std::string words;
    AppendCellWords(words, cell, names);
    return words;
}

} // namespace talvor
