/*
 * Merges two changed versions of a map, ours and theirs, against their common base, and writes the
 * result to a target as it goes. MergeMaps settles the header and the texture list first, since
 * the target needs them in Begin, and then SameSizeMerge walks the cells of all three maps
 * together. When there is no base, or the sizes disagree, WholeSide writes one side unchanged
 * instead. Conflicts go to the listener and into the counts, and the preferred side's value is
 * used where one must be chosen.
 */
#include "MapMerge.h"

#include "CellMerge.h"
#include "CellWords.h"
#include "MapCellGroup.h"
#include "MapFileTypes.h"
#include "TextureMerge.h"

#include <optional>
#include <vector>

namespace talvor {

namespace {

// Used in the size conflict message, for example "64 x 32".
std::string SizeText(const MapHeader& header)
{
    return std::to_string(header.Width) + " x " + std::to_string(header.Height);
}

// A stream that ended before all its cells cannot be merged: the cells it
// lacks would read as changes to their reset contents.
void RequireWhole(const MapCellStream& stream, const std::string& name)
{
    if (stream.EndedEarly())
        throw MapFileError("Cannot merge \"" + name + "\": it ended after " + std::to_string(stream.CellsRead()) + " of "
                           + std::to_string(stream.CellCount())
                           + " cells, and a merge would take the cells it lacks for changes");
}

// The three maps open as streams (BASE only when there is one), with their
// names for messages and their texture names for conflict lines.
struct Sides {
    // The member order matters: the streams are declared before the texture names, which are built
    // from the headers of the streams already open. Without a base, both Base and BaseNames stay
    // empty.
    Sides(const MergeSources& sources, bool withBase)
        : Sources(sources), Ours(sources.Ours.Bytes, sources.Ours.Name), Theirs(sources.Theirs.Bytes, sources.Theirs.Name),
          OursNames(Ours.Header().Textures), TheirsNames(Theirs.Header().Textures)
    {
        if (withBase) {
            Base.emplace(sources.Base.Bytes, sources.Base.Name);
            BaseNames.emplace(Base->Header().Textures);
        }
    }
    // Held by reference, so the sources must outlive this object.
    const MergeSources& Sources;
    std::optional<MapCellStream> Base;
    MapCellStream Ours, Theirs;
    std::optional<TextureNames> BaseNames;
    TextureNames OursNames, TheirsNames;

    // `base` is null when there is no base cell to show. When it is given, the object must have
    // been made with its base, because BaseNames is used unchecked.
    std::string CellConflict(const TTile* base, const TTile& ours, const TTile& theirs) const
    {
        std::string text = "conflict: ours ";
        AppendCellWords(text, ours, OursNames);
        text += ", theirs ";
        AppendCellWords(text, theirs, TheirsNames);
        text += ", base ";
        if (base)
            AppendCellWords(text, *base, *BaseNames);
        else
            text += "(none)";
        return text;
    }
};

// Cells are numbered column by column, from the top of each: with a height of 5, index 7 is column
// 7 / 5 = 1, row 7 % 5 = 2, shown as "1,2".
std::string Where(std::uint64_t index, std::int32_t height)
{
    const auto rows = static_cast<std::uint64_t>(height);
    return std::to_string(index / rows) + "," + std::to_string(index % rows);
}

std::string NameOrNone(const std::optional<std::string>& name)
{
    return name ? *name : std::string("(removed)");
}

// The listener's first argument is the cell's position; it is left empty here, as for other
// conflicts that belong to no single cell.
void ReportTextureConflicts(const TextureMerge& textures, const MergeListener& listener)
{
    for (const TextureConflict& conflict : textures.Conflicts)
        listener({}, "conflict: texture " + std::to_string(conflict.Position) + ": ours " + NameOrNone(conflict.Ours)
                         + ", theirs " + NameOrNone(conflict.Theirs) + ", base " + NameOrNone(conflict.Base)
                         + (conflict.Used ? "; merged cells use it, so the merged list keeps it" : ""));
}

// The same-size merge, streamed: the bytes all three files share are parsed
// once and given to the target as they stand.
class SameSizeMerge {
public:
    SameSizeMerge(const MergeSources& sources, const MergeOptions& options, const TextureMerge& textures)
        : Maps(sources, true), Options(options), Textures(textures)
    {
    }

    // Walks the cells into `target`; with `listener`, tells it each
    // conflict. Returns whether a merged cell uses a texture the merged
    // list removed.
    bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener)
    {
        // The order given here fixes the meaning of batch.Cells below: 0 is ours, 1 theirs, 2
        // base.
        MapCellGroup group({&Maps.Ours, &Maps.Theirs, &*Maps.Base}, Options.Tuning);
        const std::int32_t height = Maps.Ours.Header().Height;
        bool usesRemoved = false;
        std::vector<TTile> merged;
        std::vector<bool> conflicts;
        for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
            if (batch.Same) {
                // Where all three maps agree there is nothing to merge or count, so the target
                // gets the cells along with the byte range they take up in ours.
                target.Shared(batch.First, batch.Cells[0], Maps.Ours.Bytes(), batch.FirstByte, batch.EndByte);
                continue;
            }
            const std::size_t count = batch.Cells[0].size();
            // Both vectors are reused from batch to batch. `conflicts` must be cleared each time,
            // or marks from an earlier batch would carry over; `merged` is overwritten by
            // MergeCell.
            merged.resize(count);
            conflicts.assign(count, false);
            for (std::size_t i = 0; i < count; ++i) {
                const TTile &ours = batch.Cells[0][i], &theirs = batch.Cells[1][i], &base = batch.Cells[2][i];
                const CellOutcome outcome = MergeCell(base, ours, theirs, Textures, Options.PreferTheirs, merged[i]);
                Count(outcome, counts);
                // Once one such cell is found the answer stays true, and the check is skipped for
                // the cells that remain.
                usesRemoved = usesRemoved || UsesRemovedTexture(outcome, Options.PreferTheirs, ours, theirs, Textures);
                if (outcome == CellOutcome::Conflict) {
                    conflicts[i] = true;
                    if (listener)
                        (*listener)(Where(batch.First + i, height), Maps.CellConflict(&base, ours, theirs));
                }
            }
            target.Cells(batch.First, merged, conflicts);
        }
        // Whether a stream stopped early is known only after it has been walked, so this comes
        // after the loop. By then the target has been given cells, but the exception keeps the
        // caller from reaching target.End().
        RequireWhole(*Maps.Base, Maps.Sources.Base.Name);
        RequireWhole(Maps.Ours, Maps.Sources.Ours.Name);
        RequireWhole(Maps.Theirs, Maps.Sources.Theirs.Name);
        return usesRemoved;
    }

    // Unchanged cells are not counted; every other outcome has its own counter.
    static void Count(CellOutcome outcome, MergeCounts& counts)
    {
        switch (outcome) {
        case CellOutcome::Unchanged: break;
        case CellOutcome::Ours: ++counts.Ours; break;
        case CellOutcome::Theirs: ++counts.Theirs; break;
        case CellOutcome::Alike: ++counts.Alike; break;
        case CellOutcome::Conflict: ++counts.Conflicts; break;
        }
    }

private:
    Sides Maps;
    const MergeOptions& Options;
    const TextureMerge& Textures;
};

// One side's map, whole, as the merge's result, for a merge that cannot go
// cell by cell: when the sizes conflict (`conflict`, which the caller
// reported), or both sides added the map (a conflict when they differ).
// Where the two sides have one size, the cells in which they differ are
// listed as conflicts.
MergeCounts WholeSide(const MergeSources& sources, const MergeOptions& options, MergeTarget& target,
                      const MergeListener& listener, bool conflict)
{
    // The base is not opened: it is either empty or of a size that does not fit, and neither case
    // needs its cells.
    Sides maps(sources, false);
    MapCellStream& kept = options.PreferTheirs ? maps.Theirs : maps.Ours;
    const MapHeader& header = kept.Header();
    target.Begin(header);
    MergeCounts counts;
    const MapHeader &ours = maps.Ours.Header(), &theirs = maps.Theirs.Header();
    // Ours and theirs can have the same size even when the caller found a size conflict, if both
    // were resized alike from the base. Their cells are then still compared.
    const bool sameSize = ours.Width == theirs.Width && ours.Height == theirs.Height;
    const bool headersDiffer = !sameSize || ours.Name != theirs.Name || ours.CaptureTheFlag != theirs.CaptureTheFlag
        || ours.Textures != theirs.Textures;
    if (!sameSize) {
        // Position() already stands past the cells just returned, so their count is taken off to
        // get the first index: a position of 300 after 100 cells means they start at 200. With
        // different sizes the cells cannot be paired, so none is marked as a conflict.
        for (std::span<const TTile> cells; !(cells = kept.Next()).empty();)
            target.Cells(kept.Position() - cells.size(), cells, std::vector<bool>(cells.size(), false));
        // Only the kept side was read through, so only that one can be checked.
        RequireWhole(kept, options.PreferTheirs ? sources.Theirs.Name : sources.Ours.Name);
    } else {
        MapCellGroup group({&maps.Ours, &maps.Theirs}, options.Tuning);
        std::vector<bool> conflicts;
        for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
            if (batch.Same) {
                target.Shared(batch.First, batch.Cells[0], maps.Ours.Bytes(), batch.FirstByte, batch.EndByte);
                continue;
            }
            conflicts.assign(batch.Cells[0].size(), false);
            for (std::size_t i = 0; i < conflicts.size(); ++i) {
                if (!SameCell(batch.Cells[0][i], batch.Cells[1][i])) {
                    conflicts[i] = true;
                    ++counts.Conflicts;
                    listener(Where(batch.First + i, header.Height),
                             maps.CellConflict(nullptr, batch.Cells[0][i], batch.Cells[1][i]));
                }
            }
            // The cells of the chosen side go out untouched, with marks on those in which the
            // other side differs.
            target.Cells(batch.First, batch.Cells[options.PreferTheirs ? 1 : 0], conflicts);
        }
        RequireWhole(maps.Ours, sources.Ours.Name);
        RequireWhole(maps.Theirs, sources.Theirs.Name);
    }
    // With `conflict` set the caller has already told the listener about the size, so a second
    // message for the whole map is left out.
    if (!conflict && (headersDiffer || counts.Conflicts > 0))
        listener({}, std::string("conflict: both sides added this map, differently; ")
                         + (options.PreferTheirs ? "theirs" : "ours") + " written as it is");
    // One more for the map as a whole, on top of its cells, which keeps the count equal to the
    // conflicts told to the listener: three differing cells in an added map give 4.
    if (conflict || headersDiffer || counts.Conflicts > 0)
        ++counts.Conflicts;
    target.End();
    return counts;
}

} // namespace

MergeCounts MergeMaps(const MergeSources& sources, const MergeOptions& options, MergeTarget& target,
                      const MergeListener& listener)
{
    const char* kept = options.PreferTheirs ? "theirs" : "ours";
    // Both sides added the map: there is nothing to merge from.
    if (sources.Base.Bytes.Size() == 0)
        return WholeSide(sources, options, target, listener, false);
    // Held in an optional so that these streams can be closed before the later steps open the same
    // sources again, from the first cell.
    std::optional<Sides> maps(std::in_place, sources, true);
    const MapHeader &base = maps->Base->Header(), &ours = maps->Ours.Header(), &theirs = maps->Theirs.Header();
    const bool sameSize = base.Width == ours.Width && base.Width == theirs.Width && base.Height == ours.Height
        && base.Height == theirs.Height;
    if (!sameSize) {
        listener({}, "conflict: size: ours " + SizeText(ours) + ", theirs " + SizeText(theirs) + ", base "
                         + SizeText(base) + "; " + kept + " written as it is");
        // `ours`, `theirs` and `base` refer into `maps`, so the message above has to be built
        // before this.
        maps.reset();
        return WholeSide(sources, options, target, listener, true);
    }
    MergeCounts counts;
    MapHeader header;
    header.Width = base.Width;
    header.Height = base.Height;
    // An empty result means that no single name follows from the three; the preferred side's name
    // is then used and the conflict reported.
    if (const std::optional<std::string> name = MergeThreeWay(base.Name, ours.Name, theirs.Name)) {
        header.Name = *name;
    } else {
        header.Name = options.PreferTheirs ? theirs.Name : ours.Name;
        ++counts.Conflicts;
        listener({}, "conflict: name: ours " + ours.Name + ", theirs " + theirs.Name + ", base " + base.Name);
    }
    // Read without a check because a yes-or-no value cannot conflict: if ours and theirs differ,
    // one of them equals the base, and the other is the change.
    header.CaptureTheFlag = *MergeThreeWay(base.CaptureTheFlag, ours.CaptureTheFlag, theirs.CaptureTheFlag);
    TextureMerge textures = MergeTextures(base.Textures, ours.Textures, theirs.Textures, options.PreferTheirs, false);
    // A list that got shorter stays so only if no merged cell uses what it
    // lost: a first pass finds out.
    if (textures.Kept < textures.BaseCount) {
        // The trial run writes to a target that keeps nothing, counts into a throwaway and has no
        // listener, so no conflict is counted or reported twice.
        NoTarget nowhere;
        MergeCounts ignored;
        if (SameSizeMerge(sources, options, textures).Run(nowhere, ignored, nullptr))
            textures = MergeTextures(base.Textures, ours.Textures, theirs.Textures, options.PreferTheirs, true);
    }
    // Done only now that the list is final, since the merge above may have replaced `textures`
    // along with its conflicts.
    counts.Conflicts += textures.Conflicts.size();
    ReportTextureConflicts(textures, listener);
    header.Textures = textures.Merged;
    // From here on only the copies in `header` may be used: the references to the three headers
    // end with `maps`.
    maps.reset();
    target.Begin(header);
    // The cells are merged with the same `textures` whose list went out in Begin, so that their
    // indices fit that list.
    SameSizeMerge(sources, options, textures).Run(target, counts, &listener);
    target.End();
    return counts;
}

} // namespace talvor
