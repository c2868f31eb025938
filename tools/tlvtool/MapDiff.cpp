/*
 * Compares two maps for display, in two separate parts. ChangedFields compares one pair of cells
 * field by field and leaves its findings in a caller's array, and CellChangeLine turns that array
 * and its count into text. HeaderChanges covers what comes before the cells and returns finished
 * lines, header lines first and texture lines after them.
 */
#include "MapDiff.h"

#include <string_view>

namespace talvor {

std::size_t ChangedFields(const TTile& a, const TTile& b, CellChanges& out)
{
    std::size_t count = 0;
    for (const CellField& field : StoredCellFields) {
        // Team is shown as the team's number, 1 or 2.
        const std::int32_t shift = field.Kind == FieldKind::Team ? 1 : 0;
        // The raw values are compared, and the shift is added only to what is shown: a stored team
        // going from 0 to 1 comes out as 1 -> 2.
        const std::int32_t was = FieldValue(a, field), is = FieldValue(b, field);
        if (was != is)
            out[count++] = FieldChange{field.Name, was + shift, is + shift};
    }
    // Entries of `out` from this count on keep whatever they held before, so a caller reusing the
    // array must go by the count.
    return count;
}

std::string CellChangeLine(std::int32_t x, std::int32_t y, const CellChanges& changes, std::size_t count)
{
    std::string line = std::to_string(x) + "," + std::to_string(y) + ":";
    for (std::size_t i = 0; i < count; ++i)
        line += (i ? ", " : " ") + std::string(changes[i].Field) + " " + std::to_string(changes[i].Old) + " -> "
            + std::to_string(changes[i].New);
    return line;
}

std::vector<std::string> HeaderChanges(const MapHeader& a, const MapHeader& b, std::size_t& headerCount,
                                       std::size_t& textureCount)
{
    std::vector<std::string> lines;
    if (a.Name != b.Name)
        lines.push_back("Name: " + a.Name + " -> " + b.Name);
    if (a.Width != b.Width || a.Height != b.Height)
        lines.push_back("Size: " + std::to_string(a.Width) + " x " + std::to_string(a.Height) + " -> "
                        + std::to_string(b.Width) + " x " + std::to_string(b.Height));
    if (a.CaptureTheFlag != b.CaptureTheFlag)
        lines.push_back(std::string("Capture the flag: ") + (a.CaptureTheFlag ? "yes" : "no") + " -> "
                        + (b.CaptureTheFlag ? "yes" : "no"));
    // Taken before any texture line is added, so it splits the result: the first `headerCount`
    // lines are header lines, the rest are about textures.
    headerCount = lines.size();
    // The lists are walked side by side: they may hold a million names.
    auto old = a.Textures.begin(), now = b.Textures.begin();
    // Names are matched by position only. Going from A, B, C to A, C gives "Texture 1: renamed B
    // -> C" and "Texture 2: removed C".
    for (std::size_t i = 0; old != a.Textures.end() || now != b.Textures.end(); ++i) {
        const std::string index = "Texture " + std::to_string(i) + ": ";
        if (now == b.Textures.end())
            lines.push_back(index + "removed " + std::string(*old++));
        else if (old == a.Textures.end())
            lines.push_back(index + "added " + std::string(*now++));
        else {
            const std::string_view was = *old++, is = *now++;
            if (was != is)
                lines.push_back(index + "renamed " + std::string(was) + " -> " + std::string(is));
        }
    }
    textureCount = lines.size() - headerCount;
    return lines;
}

} // namespace talvor
