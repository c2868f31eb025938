/*
 * Finds what differs between two cells or two headers, and separately puts those differences into
 * words. ChangedFields fills an array and returns a count, which CellChangeLine needs to know
 * where the valid entries end. CompareHeaders likewise gives a HeaderDiff, which HeaderChangeLines
 * reads beside the same two headers, old one first in both calls.
 */
#include "mapcompare/MapDiff.h"

namespace talvor {

std::size_t ChangedFields(const TTile& a, const TTile& b, CellChanges& out)
{
    std::size_t count = 0;
    // Entries of `out` past the returned count keep what they held before, so a reused array must
    // be read only up to that count.
    for (const CellField& field : StoredCellFields) {
        const std::int32_t was = FieldValue(a, field), is = FieldValue(b, field);
        if (was != is)
            out[count++] = FieldChange{&field, was, is};
    }
    return count;
}

std::int32_t ShownValue(const CellField& field, std::int32_t value)
{
    return field.Kind == FieldKind::Team ? value + 1 : value;
}

std::string CellChangeLine(std::int32_t x, std::int32_t y, const CellChanges& changes, std::size_t count,
                           const TextureNames& oldNames, const TextureNames& newNames)
{
    std::string line = std::to_string(x) + "," + std::to_string(y) + ":";
    for (std::size_t i = 0; i < count; ++i) {
        // Each value is looked up in its own map's list, since the same position may name
        // different textures in the two.
        const CellField& field = *changes[i].Field;
        line += (i ? ", " : " ") + std::string(field.Name) + " " + FieldValueText(field, changes[i].Old, oldNames)
            + " -> " + FieldValueText(field, changes[i].New, newNames);
    }
    return line;
}

HeaderDiff CompareHeaders(const MapHeader& a, const MapHeader& b)
{
    HeaderDiff diff;
    diff.Name = a.Name != b.Name;
    diff.Size = a.Width != b.Width || a.Height != b.Height;
    diff.CaptureTheFlag = a.CaptureTheFlag != b.CaptureTheFlag;
    // The lists are walked side by side: they may hold a million names.
    auto old = a.Textures.begin(), now = b.Textures.begin();
    // Runs until both lists end, so the longer one's tail comes out as added or removed. Matching
    // is by position alone: {a, b} against {x, a, b} gives 0 renamed a to x, 1 renamed b to a, 2
    // added b.
    for (std::size_t i = 0; old != a.Textures.end() || now != b.Textures.end(); ++i) {
        TextureChange change{i, std::nullopt, std::nullopt};
        if (old != a.Textures.end())
            change.Old = *old++;
        if (now != b.Textures.end())
            change.New = *now++;
        // An empty optional differs from every name, even an empty one.
        if (change.Old != change.New)
            diff.Textures.push_back(change);
    }
    return diff;
}

std::vector<std::string> HeaderChangeLines(const MapHeader& a, const MapHeader& b, const HeaderDiff& diff)
{
    std::vector<std::string> lines;
    if (diff.Name)
        lines.push_back("Name: " + a.Name + " -> " + b.Name);
    if (diff.Size)
        lines.push_back("Size: " + std::to_string(a.Width) + " x " + std::to_string(a.Height) + " -> "
                        + std::to_string(b.Width) + " x " + std::to_string(b.Height));
    if (diff.CaptureTheFlag)
        lines.push_back(std::string("Capture the flag: ") + (a.CaptureTheFlag ? "yes" : "no") + " -> "
                        + (b.CaptureTheFlag ? "yes" : "no"));
    for (const TextureChange& change : diff.Textures) {
        const std::string index = "Texture " + std::to_string(change.Index) + ": ";
        // A change holds at least one side, so with New missing Old can be dereferenced.
        if (!change.New)
            lines.push_back(index + "removed " + std::string(*change.Old));
        else if (!change.Old)
            lines.push_back(index + "added " + std::string(*change.New));
        else
            lines.push_back(index + "renamed " + std::string(*change.Old) + " -> " + std::string(*change.New));
    }
    return lines;
}

} // namespace talvor
