#include "mapcompare/CellWords.h"

#include "mapdata/PowerUps.h"

namespace talvor {

TextureNames::TextureNames(const TextureList& list)
{
    Names.reserve(list.size());
    for (const std::string_view name : list)
        Names.push_back(name);
}

std::optional<std::string_view> TextureNames::At(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= Names.size())
        return std::nullopt;
    return Names[static_cast<std::size_t>(index)];
}

std::string TextureWord(std::int32_t index, const TextureNames& names)
{
    if (const std::optional<std::string_view> name = names.At(index))
        return std::string(*name);
    return std::to_string(index) + (names.Unset(index) ? "" : " (not in the list)");
}

namespace {

std::string PowerUpValue(std::int32_t kind)
{
    if (kind == 0)
        return "0 (none)";
    const std::string_view name = PowerUpName(kind);
    return std::to_string(kind) + " (" + (name.empty() ? std::string("no such power-up") : std::string(name)) + ")";
}

} // namespace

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
        return value ? "2" : "1";
    case FieldKind::Flag:
        break;
    }
    return value ? "1" : "0";
}

void AppendCellWords(std::string& out, const TTile& cell, const TextureNames& names)
{
    out += cell.Wall ? "wall" : "floor";
    WithLineFields(cell.Wall, [&](const auto& fields) {
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const CellField& field = fields[k];
            const std::int32_t value = FieldValue(cell, field);
            switch (field.Kind) {
            case FieldKind::Texture:
                (((out += ' ') += field.Word) += '=') += TextureWord(value, names);
                break;
            case FieldKind::Number:
                if (value != 0)
                    (((out += ' ') += field.Word) += '=') += PowerUpValue(value);
                break;
            case FieldKind::Team:
                if (value != 0)
                    ((out += ' ') += field.Word) += "=2";
                break;
            case FieldKind::Flag:
                if (value != 0)
                    (out += ' ') += field.Word;
                break;
            }
        }
    });
}

std::string CellWords(const TTile& cell, const TextureNames& names)
{
    std::string words;
    AppendCellWords(words, cell, names);
    return words;
}

} // namespace talvor
