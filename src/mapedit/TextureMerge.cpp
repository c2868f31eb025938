#include "TextureMerge.h"

#include <algorithm>
#include <unordered_map>

namespace talvor {

namespace {

// A list's names by position (a TextureList walks up to 63 names to one).
std::vector<std::string_view> Positions(const TextureList& list)
{
    return std::vector<std::string_view>(list.begin(), list.end());
}

std::optional<std::string_view> At(const std::vector<std::string_view>& names, std::size_t index)
{
    if (index < names.size())
        return names[index];
    return std::nullopt;
}

std::optional<std::string> Owned(const std::optional<std::string_view>& name)
{
    return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
}

} // namespace

bool TextureMerge::RenumbersTheirs() const
{
    for (std::size_t i = 0; i < TheirsAdded.size(); ++i)
        if (TheirsAdded[i] != static_cast<std::int32_t>(BaseCount + i))
            return true;
    return false;
}

void TextureMerge::KeepContested(const std::vector<std::int32_t>& used)
{
    auto unused = [&](std::int32_t position) { return std::find(used.begin(), used.end(), position) == used.end(); };
    std::erase_if(Contested, unused);
    // A contested position's conflict is the one past BASE's list.
    std::erase_if(Conflicts, [&](const TextureConflict& conflict) {
        return conflict.Position >= BaseCount && unused(static_cast<std::int32_t>(conflict.Position));
    });
}

TextureMerge MergeTextures(const TextureList& base, const TextureList& ours, const TextureList& theirs,
                           Preferred prefer, RemovedPositions removedPositions)
{
    const bool preferTheirs = prefer == Preferred::Theirs;
    const bool keepRemoved = removedPositions == RemovedPositions::Kept;
    const std::vector<std::string_view> b = Positions(base), o = Positions(ours), t = Positions(theirs);
    TextureMerge merge;
    merge.BaseCount = b.size();
    merge.OursCount = o.size();
    merge.TheirsCount = t.size();
    // Each position of BASE's list and of OURS' additions: a name, or
    // nothing where the merged list has none.
    std::vector<std::optional<std::string_view>> slots(std::max(b.size(), o.size()));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const std::optional<std::string_view> was = b[i], mine = At(o, i), other = At(t, i);
        if (const std::optional<std::optional<std::string_view>> merged = MergeThreeWay(was, mine, other)) {
            slots[i] = *merged;
        } else {
            slots[i] = preferTheirs ? other : mine;
            merge.Conflicts.push_back({i, Owned(was), Owned(mine), Owned(other)});
        }
    }
    for (std::size_t i = b.size(); i < o.size(); ++i)
        slots[i] = o[i];
    // BASE's positions keep those below the last name they hold: a position
    // removed before it stays, with a name a side or BASE still has there.
    // Those after it are removed, and OURS' additions move down in their
    // place (OursIndex).
    merge.Kept = b.size();
    while (merge.Kept > 0 && !slots[merge.Kept - 1])
        --merge.Kept;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const bool removed = i >= merge.Kept && i < b.size();
        if (removed && !keepRemoved)
            continue;
        if (!slots[i]) {
            slots[i] = At(o, i) ? At(o, i) : At(t, i) ? At(t, i) : At(b, i);
            if (removed)
                merge.Conflicts.push_back({i, Owned(At(b, i)), Owned(At(o, i)), Owned(At(t, i)), true});
        }
        merge.Merged.push_back(*slots[i]);
    }
    if (keepRemoved)
        merge.Kept = b.size();
    // THEIRS' additions: a name the list already holds is taken there,
    // unless the addition keeps its own position in the merged list. There
    // cells BASE and OURS hold past BASE's list name it as THEIRS' do, so
    // it stays, a second name or not.
    if (t.size() > b.size()) {
        std::unordered_map<std::string_view, std::int32_t> held;
        std::int32_t position = 0;
        for (const std::string_view name : merge.Merged)
            held.emplace(name, position++);
        for (std::size_t i = b.size(); i < t.size(); ++i) {
            const auto here = static_cast<std::int32_t>(merge.Merged.size());
            if (static_cast<std::size_t>(here) == i) {
                held.emplace(t[i], here);
                merge.Merged.push_back(t[i]);
                merge.TheirsAdded.push_back(here);
                continue;
            }
            const auto [where, added] = held.emplace(t[i], here);
            if (added)
                merge.Merged.push_back(t[i]);
            merge.TheirsAdded.push_back(where->second);
        }
    }
    // Past BASE's list, each side's cells name what its own list holds
    // there: where the two differ, BASE's cells name neither.
    for (std::size_t i = b.size(); i < std::min(o.size(), t.size()); ++i)
        if (o[i] != t[i]) {
            merge.Contested.push_back(static_cast<std::int32_t>(i));
            merge.Conflicts.push_back({i, std::nullopt, Owned(o[i]), Owned(t[i])});
        }
    return merge;
}

} // namespace talvor
