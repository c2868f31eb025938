/*
 * Decides which side of a three-way merge supplies a merged cell. MergeCell asks SameAsBase about
 * each side, and UsesRemovedTexture takes the resulting outcome to check the chosen side's
 * textures.
 */
#include "CellMerge.h"

namespace talvor {

bool SameAsBase(const TTile& cell, const TTile& base, const TextureMerge& textures)
{
    if (!SameCell(cell, base))
        return false;
    // If texture 12 is contested, a cell that stores 12 just as BASE does still counts as changed.
    return textures.Contested.empty()
        || !UsesTexture(cell, [&](std::int32_t index) { return textures.IsContested(index); });
}

CellOutcome MergeCell(const TTile& base, const TTile& ours, const TTile& theirs, const TextureMerge& textures,
                      Preferred prefer, TTile& merged)
{
    const bool preferTheirs = prefer == Preferred::Theirs;
    const bool theirsChanged = !SameAsBase(theirs, base, textures);
    const bool oursChanged = !SameAsBase(ours, base, textures);
    // Renumbered after the BASE tests, which need the numbers as the files hold them.
    const TTile mine = OursInMergedNumbers(ours, textures);
    if (!theirsChanged) {
        merged = mine;
        return oursChanged ? CellOutcome::Ours : CellOutcome::Unchanged;
    }
    const TTile other = TheirsInMergedNumbers(theirs, textures);
    if (!oursChanged) {
        merged = other;
        return CellOutcome::Theirs;
    }
    if (SameCell(mine, other)) {
        merged = mine;
        return CellOutcome::Alike;
    }
    merged = preferTheirs ? other : mine;
    return CellOutcome::Conflict;
}

bool UsesRemovedTexture(CellOutcome outcome, Preferred prefer, const TTile& ours, const TTile& theirs,
                        const TextureMerge& textures)
{
    const bool preferTheirs = prefer == Preferred::Theirs;
    if (textures.Kept >= textures.BaseCount)
        return false; // the list lost nothing
    // Ours, Alike and Unchanged took OURS' cell in MergeCell, so that cell is tested for them, as
    // for a conflict that prefers OURS.
    const bool fromTheirs = outcome == CellOutcome::Theirs || (outcome == CellOutcome::Conflict && preferTheirs);
    auto removed = [&](std::int32_t index) { return textures.Removed(index); };
    return fromTheirs ? UsesTexture(theirs, removed) : UsesTexture(ours, removed);
}

} // namespace talvor
