#pragma once

// The texture lists of a three-way merge. Cells name textures by position,
// so the lists merge by position where BASE has one, and what the two sides
// added goes after OURS' list: THEIRS' cells that use a texture THEIRS
// added are renumbered to its place in the merged list, and so are OURS'
// when positions at the end of BASE's list were removed before them.

#include "mapedit/MergeConflict.h"
#include "mapfile/TextureList.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// The side a conflict keeps.
enum class Preferred { Ours, Theirs };
inline Preferred PreferredOf(bool preferTheirs)
{
    return preferTheirs ? Preferred::Theirs : Preferred::Ours;
}

// Whether a merge keeps the positions a side's list removed (which it does
// when merged cells still use them).
enum class RemovedPositions { Dropped, Kept };

struct TextureMerge {
    TextureList Merged;
    std::size_t BaseCount = 0, OursCount = 0, TheirsCount = 0;
    // Positions of BASE's list that the merged list keeps: those from here
    // to BaseCount were removed.
    std::size_t Kept = 0;
    // The merged position of THEIRS' position BaseCount + i, for the names
    // THEIRS added.
    std::vector<std::int32_t> TheirsAdded;
    // Positions past BASE's list that both sides named, differently, in
    // ascending order: BASE's cells there name nothing, so a side's cell
    // using one has changed, and each is a conflict. (Where one side names
    // a position, or both the same, BASE's cells there count as using that
    // name: the side that names nothing there sees it take the merged
    // list's name, as the editor shows a cell past its list once the list
    // grows.) Only positions BASE's cells use matter (KeepContested): at
    // any other, the two names are two additions like any others.
    std::vector<std::int32_t> Contested;
    std::vector<TextureConflict> Conflicts;

    // OURS' texture `index` in the merged list's numbering: what OURS added
    // moves down past the positions at the end of BASE's list the merged
    // list removed.
    std::int32_t OursIndex(std::int32_t index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) < BaseCount || static_cast<std::size_t>(index) >= OursCount)
            return index;
        return index - static_cast<std::int32_t>(BaseCount - Kept);
    }
    // Whether any of OURS' positions gets another number.
    bool RenumbersOurs() const { return Kept < BaseCount && OursCount > BaseCount; }

    // THEIRS' texture `index` in the merged list's numbering.
    std::int32_t TheirsIndex(std::int32_t index) const
    {
        const std::int64_t added = std::int64_t{index} - static_cast<std::int64_t>(BaseCount);
        if (index < 0 || added < 0 || added >= static_cast<std::int64_t>(TheirsAdded.size()))
            return index;
        return TheirsAdded[static_cast<std::size_t>(added)];
    }
    // Whether any of THEIRS' positions gets another number.
    bool RenumbersTheirs() const;
    // Keeps in Contested, and among the conflicts, only the positions
    // `used` holds (those BASE's cells use).
    void KeepContested(const std::vector<std::int32_t>& used);
    // Whether texture `index` is a position both sides named differently
    // past BASE's list.
    bool IsContested(std::int32_t index) const
    {
        return std::binary_search(Contested.begin(), Contested.end(), index);
    }
    // Whether texture `index` of BASE's positions is one the merged list
    // removed (whether or not a side's list still has it: a cell left on a
    // position its side's list lost would take the next name added there).
    bool Removed(std::int32_t index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) >= Kept && static_cast<std::size_t>(index) < BaseCount;
    }
};

// Positions BASE has merge three-way: a position renamed on one side takes
// the new name; renamed (or removed) differently on both, a conflict that
// keeps the preferred side's. Then OURS' added names, then each name THEIRS
// added that the list does not already hold, in THEIRS' order; a position
// past BASE's list that the two sides named differently is contested, a
// conflict (the list keeps both names). A position removed on one side is
// removed only at the end of BASE's positions, OURS' additions moving down
// in its place; with `keepRemoved` every removed position stays (with the
// name a side or BASE still has), as a conflict.
TextureMerge MergeTextures(const TextureList& base, const TextureList& ours, const TextureList& theirs,
                           Preferred prefer, RemovedPositions removedPositions);

// A value three versions of something hold, merged: the one side's change
// when only one side changed it, the common value when both agree, and
// otherwise nothing (a conflict).
template <typename Value>
std::optional<Value> MergeThreeWay(const Value& base, const Value& ours, const Value& theirs)
{
    if (ours == theirs || theirs == base)
        return ours;
    if (ours == base)
        return theirs;
    return std::nullopt;
}

} // namespace talvor
