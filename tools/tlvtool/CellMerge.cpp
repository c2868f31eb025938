/*
 * Decides a three-way merge one cell at a time, first by which sides differ from BASE, then, if
 * both do, by whether they agree. THEIRS is compared with BASE in its own numbers and renumbered
 * only when changed. The outcome MergeCell returns later tells UsesRemovedTexture which side to
 * search.
 */
#include "CellMerge.h"

namespace talvor {

bool SameCell(const TTile& a, const TTile& b)
{
    for (const CellField& field : StoredCellFields)
        if (FieldValue(a, field) != FieldValue(b, field))
            return false;
    return true;
}

CellOutcome MergeCell(const TTile& base, const TTile& ours, const TTile& theirs, const TextureMerge& textures,
                      bool preferTheirs, TTile& merged)
{
    // A cell THEIRS left as it was keeps BASE's numbers, which are OURS'.
    const bool theirsChanged = !SameCell(theirs, base);
    const bool oursChanged = !SameCell(ours, base);
    if (!theirsChanged) {
        merged = ours;
        return oursChanged ? CellOutcome::Ours : CellOutcome::Unchanged;
    }
    const TTile renumbered = TheirsInMergedNumbers(theirs, textures);
    if (!oursChanged) {
        merged = renumbered;
        return CellOutcome::Theirs;
    }
    // Needs the renumbered cell: if THEIRS' texture 2 is 5 in the merged list, it matches OURS' 5.
    if (SameCell(ours, renumbered)) {
        merged = ours;
        return CellOutcome::Alike;
    }
    merged = preferTheirs ? renumbered : ours;
    return CellOutcome::Conflict;
}

bool UsesRemovedTexture(CellOutcome outcome, bool preferTheirs, const TTile& ours, const TTile& theirs,
                        const TextureMerge& textures)
{
    // Alike counts as OURS, since MergeCell then stores that cell.
    const bool fromTheirs = outcome == CellOutcome::Theirs || (outcome == CellOutcome::Conflict && preferTheirs);
    auto removed = [&](std::int32_t index) { return textures.Removed(index); };
    return fromTheirs ? UsesTexture(theirs, removed) : UsesTexture(ours, removed);
}

} // namespace talvor
