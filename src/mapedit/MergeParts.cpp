#include "MergeParts.h"

#include "mapfile/EarlyEnd.h"
#include "mapfile/MapFileTypes.h"

#include <algorithm>

namespace talvor {

Sides::Sides(const MergeSources& sources, bool withBase)
    : Sources(sources), Ours(sources.Ours.Bytes, sources.Ours.Name), Theirs(sources.Theirs.Bytes, sources.Theirs.Name),
      OursNames(Ours.Header().Textures), TheirsNames(Theirs.Header().Textures)
{
    if (withBase) {
        Base.emplace(sources.Base.Bytes, sources.Base.Name);
        BaseNames.emplace(Base->Header().Textures);
    }
}

std::string Sides::CellConflict(const TTile* base, const TTile* ours, const TTile* theirs, const char* missing) const
{
    auto words = [&](std::string& text, const TTile* cell, const TextureNames& names) {
        if (cell)
            AppendCellWords(text, *cell, names);
        else
            text += missing;
    };
    std::string text = "conflict: ours ";
    words(text, ours, OursNames);
    text += ", theirs ";
    words(text, theirs, TheirsNames);
    text += ", base ";
    if (BaseNames)
        words(text, base, *BaseNames);
    else
        text += "(none)";
    return text;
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

std::string Where(std::int32_t x, std::int32_t y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

std::string Where(std::int32_t x, std::int32_t y, std::int32_t wasX, std::int32_t wasY)
{
    return Where(x, y) + " (was " + Where(wasX, wasY) + ")";
}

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

std::vector<std::int32_t> TexturesUsed(MapCellStream& stream, const std::vector<std::int32_t>& among)
{
    std::vector<bool> used(among.size(), false);
    std::size_t left = among.size();
    for (std::span<const TTile> cells; left > 0 && !(cells = stream.Next()).empty();)
        for (const TTile& cell : cells)
            UsesTexture(cell, [&](std::int32_t index) {
                const auto at = std::lower_bound(among.begin(), among.end(), index);
                if (at != among.end() && *at == index && !used[static_cast<std::size_t>(at - among.begin())]) {
                    used[static_cast<std::size_t>(at - among.begin())] = true;
                    --left;
                }
                return false;
            });
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < among.size(); ++i)
        if (used[i])
            found.push_back(among[i]);
    return found;
}

CellCursor::CellCursor(MapCellStream& stream)
    : Stream(stream), Height(static_cast<std::uint64_t>(stream.Header().Height)), Cells(stream.Next())
{
}

void CellCursor::Next()
{
    ++Index;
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

void MergedCells::Add(const TTile& cell, bool conflict)
{
    Cells.push_back(cell);
    Conflicts.push_back(conflict);
    if (Cells.size() >= MapCellStream::BatchCells)
        Flush();
}

void MergedCells::Flush()
{
    if (Cells.empty())
        return;
    Target.Cells(First, Cells, Conflicts);
    First += Cells.size();
    Cells.clear();
    Conflicts.clear();
}

} // namespace talvor
