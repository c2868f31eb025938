#pragma once

// One cell of a three-way merge, compared field by field through the
// cell-field table.

#include "mapcompare/CellCompare.h"
#include "mapfile/CellFields.h"
#include "TextureMerge.h"

#include <cstdint>

namespace talvor {

// Where a merged cell came from.
enum class CellOutcome : std::uint8_t {
    Unchanged, // neither side changed it
    Ours,      // only OURS changed it
    Theirs,    // only THEIRS changed it
    Alike,     // both changed it to the same cell
    Conflict,  // both changed it, differently
};

// `cell` with each texture it uses (those of its own kind of line) passed
// through `renumber`.
template <typename Renumber> TTile WithTextures(TTile cell, Renumber&& renumber)
{
    WithLineFields(cell.Wall, [&](const auto& fields) {
        for (const CellField& field : fields)
            if (field.Kind == FieldKind::Texture)
                cell.*field.NumberMember = renumber(cell.*field.NumberMember);
    });
    return cell;
}

// Whether any texture `cell` uses passes `test`.
template <typename Test> bool UsesTexture(const TTile& cell, Test&& test)
{
    return WithLineFields(cell.Wall, [&](const auto& fields) {
        for (const CellField& field : fields)
            if (field.Kind == FieldKind::Texture && test(cell.*field.NumberMember))
                return true;
        return false;
    });
}

// THEIRS' cell in the merged list's numbering.
inline TTile TheirsInMergedNumbers(const TTile& theirs, const TextureMerge& textures)
{
    return WithTextures(theirs, [&](std::int32_t index) { return textures.TheirsIndex(index); });
}

// OURS' cell in the merged list's numbering.
inline TTile OursInMergedNumbers(const TTile& ours, const TextureMerge& textures)
{
    if (!textures.RenumbersOurs())
        return ours;
    return WithTextures(ours, [&](std::int32_t index) { return textures.OursIndex(index); });
}

// Whether a side's cell, as its file holds it, is BASE's cell `base` as it
// was: the same stored fields, naming the same textures. Below BASE's
// count the lists share their numbering; past it, a texture both sides
// named differently (TextureMerge::Contested) names nothing in BASE, so a
// cell using one has changed whatever its number. The one rule for "did
// this side change this cell".
bool SameAsBase(const TTile& cell, const TTile& base, const TextureMerge& textures);

// The merged cell: a cell changed on one side only takes that side's cell;
// changed on both to the same cell, that cell; changed on both to different
// cells, a conflict that keeps the preferred side's. `ours` and `theirs`
// are the cells as their files hold them (numbered by their own texture
// lists); whether a side changed its cell is SameAsBase's, the comparison
// of the two sides and the merged cell use the merged numbering.
CellOutcome MergeCell(const TTile& base, const TTile& ours, const TTile& theirs, const TextureMerge& textures,
                      Preferred prefer, TTile& merged);

// Whether the merged cell, taken from the side `outcome` says (OURS' when
// neither changed it), uses a texture the merged list removed.
bool UsesRemovedTexture(CellOutcome outcome, Preferred prefer, const TTile& ours, const TTile& theirs,
                        const TextureMerge& textures);

} // namespace talvor
