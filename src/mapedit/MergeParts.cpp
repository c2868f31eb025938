/*
 * Opens the maps of a merge and holds the steps that the walks over their cells share. Sides keeps
 * the streams and texture names; CellStep takes cells from a walk, adds to counts its caller owns
 * and, given a listener, reports conflicts built by Sides. CellCursor turns a stream's batches
 * into single cells, and MergedCells gathers merged cells into batches for the target.
 * RequireWhole belongs after the streams are read, and a last Flush after the last Add.
 */
#include "MergeParts.h"

#include "mapfile/EarlyEnd.h"
#include "mapfile/MapFileTypes.h"

#include <algorithm>

namespace talvor {

Sides::Sides(const MergeSources& sources, BaseStream base)
    : Sources(sources), Ours(sources.Ours.Bytes, sources.Ours.Name), Theirs(sources.Theirs.Bytes, sources.Theirs.Name),
      OursNames(Ours.Header().Textures), TheirsNames(Theirs.Header().Textures)
{
    if (base == BaseStream::Opened) {
        Base.emplace(sources.Base.Bytes, sources.Base.Name);
        BaseNames.emplace(Base->Header().Textures);
    }
}

MergeConflict Sides::CellConflict(const MergePlace& place, const TTile* base, const TTile* ours, const TTile* theirs,
                                  LackedCell lacked) const
{
    MergeConflict conflict;
    conflict.Place = place;
    auto held = [](const TTile* cell) { return cell ? std::optional<TTile>(*cell) : std::nullopt; };
    conflict.Base = held(base);
    conflict.Ours = held(ours);
    conflict.Theirs = held(theirs);
    // The cells are copied but the names are pointed to, so the conflict's names last only as long
    // as this Sides.
    conflict.BaseNames = BaseNames ? &*BaseNames : nullptr;
    conflict.OursNames = &OursNames;
    conflict.TheirsNames = &TheirsNames;
    conflict.CutByResize = lacked == LackedCell::CutByResize;
    return conflict;
}

void Sides::RequireWhole() const
{
    if (Base)
        talvor::RequireWhole(*Base, Sources.Base.Name);
    talvor::RequireWhole(Ours, Sources.Ours.Name);
    talvor::RequireWhole(Theirs, Sources.Theirs.Name);
}

void RequireWhole(const MapCellStream& stream, const std::string& name)
{
    if (stream.EndedEarly())
        throw MapFileError("Cannot merge \"" + name + "\": it " + EndedAfterText(EndOf(stream))
                           + ", and a merge would take the cells it lacks for changes");
}

namespace {

void Count(CellOutcome outcome, MergeCounts& counts)
{
    switch (outcome) {
    case CellOutcome::Unchanged: break;
    case CellOutcome::Ours: ++counts.Ours; break;
    case CellOutcome::Theirs: ++counts.Theirs; break;
    case CellOutcome::Alike: ++counts.Alike; break;
    case CellOutcome::Conflict: ++counts.Conflicts; break;
    }
}

} // namespace

CellOutcome CellStep::Merge(const MergePlace& place, const TTile& base, const TTile& ours, const TTile& theirs,
                            TTile& merged)
{
    const CellOutcome outcome = MergeCell(base, ours, theirs, Textures, Prefer, merged);
    Count(outcome, Counts);
    // Once set, the flag stays set for the whole walk, and later cells skip the test.
    Removed = Removed || UsesRemovedTexture(outcome, Prefer, ours, theirs, Textures);
    if (outcome == CellOutcome::Conflict && Listener)
        (*Listener)(Maps.CellConflict(place, &base, &ours, &theirs));
    return outcome;
}

// No merged cell comes of this, so the conflict is counted here and not through Merge. A cell
// equal to BASE's goes without a word; otherwise the side that cut it is reported as null.
void CellStep::Cut(const MergePlace& place, const TTile& base, const TTile& kept, CellOutcome keptSide)
{
    if (SameAsBase(kept, base, Textures))
        return;
    ++Counts.Conflicts;
    if (!Listener)
        return;
    const bool oursKept = keptSide == CellOutcome::Ours;
    (*Listener)(Maps.CellConflict(place, &base, oursKept ? &kept : nullptr, oursKept ? nullptr : &kept,
                                  LackedCell::CutByResize));
}

TTile CellStep::Made(const TTile& cell, CellOutcome resizedSide)
{
    // A texture it uses keeps its place in the merged list.
    Removed = Removed || UsesRemovedTexture(resizedSide, Prefer, cell, cell, Textures);
    return resizedSide == CellOutcome::Ours ? OursInMergedNumbers(cell, Textures) : TheirsInMergedNumbers(cell, Textures);
}

void CellStep::Unchanged(std::span<const TTile> cells)
{
    // Cells no side changed still use what they used: a position a side's
    // list lost is removed only if none does.
    if (Textures.Kept < Textures.BaseCount && !Removed)
        Removed = std::any_of(cells.begin(), cells.end(), [&](const TTile& cell) {
            return UsesTexture(cell, [&](std::int32_t index) { return Textures.Removed(index); });
        });
}

std::vector<std::int32_t> TexturesUsed(MapCellStream& stream, const std::vector<std::int32_t>& among)
{
    std::vector<bool> used(among.size(), false);
    std::size_t left = among.size();
    // Reading stops as soon as every position is found, so the stream may be left partway; with
    // `among` empty nothing is read.
    for (std::span<const TTile> cells; left > 0 && !(cells = stream.Next()).empty();)
        for (const TTile& cell : cells)
            UsesTexture(cell, [&](std::int32_t index) {
                // With `among` 3, 7, 9, index 7 lands on offset 1 and `left` drops from 3 to 2; a
                // second 7 changes nothing, and 5 also lands on 7 but is not equal.
                const auto at = std::lower_bound(among.begin(), among.end(), index);
                if (at != among.end() && *at == index && !used[static_cast<std::size_t>(at - among.begin())]) {
                    used[static_cast<std::size_t>(at - among.begin())] = true;
                    --left;
                }
                // False lets the search go on to the cell's other textures.
                return false;
            });
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < among.size(); ++i)
        if (used[i])
            found.push_back(among[i]);
    return found;
}

// The first batch is read here, so Cell() is ready at once and a stream without cells is Done()
// from the start.
CellCursor::CellCursor(MapCellStream& stream)
    : Stream(stream), Height(static_cast<std::uint64_t>(stream.Header().Height)), Cells(stream.Next())
{
}

void CellCursor::Next()
{
    ++Index;
    // At restarts with each batch while Index runs on through the map: at height 256, Index 515 is
    // x 2, y 3. An empty batch leaves At equal to its size, which is Done().
    if (++At >= Cells.size()) {
        Cells = Stream.Next();
        At = 0;
    }
}

void CellCursor::Finish()
{
    while (!Done())
        Next();
}

void MergedCells::Add(const TTile& cell, CellOutcome outcome)
{
    Cells.push_back(cell);
    // Kept in step with Cells, one flag for each cell, as the target gets both together.
    Conflicts.push_back(outcome == CellOutcome::Conflict);
    if (Cells.size() >= MapCellStream::BatchCells)
        Flush();
}

void MergedCells::Flush()
{
    if (Cells.empty())
        return;
    Target.Cells(First, Cells, Conflicts);
    // First is the map position of the batch's first cell, so it must advance before Cells is
    // cleared: after batches of 100 and 50 it is 150.
    First += Cells.size();
    Cells.clear();
    Conflicts.clear();
}

} // namespace talvor
