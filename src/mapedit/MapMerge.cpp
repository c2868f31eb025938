// The three-way merge, in the order MergeMaps takes its steps:
//  1. No BASE (both sides added the map): one side written whole
//     (WholeSide), its cells compared with the other side's.
//  2. The texture lists merged (MergeTextures), and the positions past
//     BASE's list that both sides named differently looked up in BASE's
//     cells (TexturesUsed): only those compare by name.
//  3. A side of another size than BASE: where its resize put BASE is found
//     from the cells or given (PlanResize, FindResizeOffset); when it cannot
//     be told and matters, or the sides resized differently, one side is
//     written whole with that conflict.
//  4. The name and capture-the-flag merged.
//  5. If the merged list lost positions, a first walk over the cells learns
//     whether a merged cell still uses one; then the list keeps them all.
//  6. The walk that writes: SameSizeWalk (the three files side by side,
//     shared bytes copied as they stand) or ResizedWalk (one side resized:
//     the kept side and BASE side by side, the resized side read ahead; both
//     resized: the two sides side by side, BASE met where the resize put
//     it). Each cell takes the same step (CellStep).
#include "mapedit/MapMerge.h"

#include "mapfile/MapFileIO.h"
#include "MergeParts.h"

#include <optional>
#include <vector>

namespace talvor {

namespace {

bool SameSize(const MapHeader& a, const MapHeader& b)
{
    return a.Width == b.Width && a.Height == b.Height;
}

// A conflict over the whole map, which writes the preferred side as it is.
MergeConflict WholeMapConflict(MergeConflict::Kind kind, const MergeOptions& options)
{
    MergeConflict conflict;
    conflict.What = kind;
    conflict.TheirsKept = options.PreferTheirs;
    return conflict;
}

SideSize SizeOf(const MapHeader& header, const std::optional<ResizeFit>& fit = std::nullopt)
{
    return {header.Width, header.Height, fit};
}

// Why one side is written whole.
enum class WholeSideReason {
    BothAdded, // both sides added the map: a conflict when they differ
    Reported,  // the caller reported the conflict over the whole map
};

// One side's map, whole, as the merge's result, for a merge that cannot go
// cell by cell: when the sizes conflict or nothing tells where a resize put
// the old map (which the caller reported), or both sides added the map (a
// conflict when they differ; where the two have one size, the cells in
// which they differ are listed as conflicts).
MergeCounts WholeSide(const MergeSources& sources, const MergeOptions& options, MergeTarget& target,
                      const MergeListener& listener, WholeSideReason reason)
{
    const bool conflict = reason == WholeSideReason::Reported;
    Sides maps(sources, sources.Base.Bytes.Size() > 0 ? BaseStream::Opened : BaseStream::Left);
    MapCellStream& kept = options.PreferTheirs ? maps.Theirs : maps.Ours;
    const MapHeader& header = kept.Header();
    target.Begin(header);
    MergeCounts counts;
    const MapHeader &ours = maps.Ours.Header(), &theirs = maps.Theirs.Header();
    const bool headersDiffer = !SameSize(ours, theirs) || ours.Name != theirs.Name
        || ours.CaptureTheFlag != theirs.CaptureTheFlag || ours.Textures != theirs.Textures;
    if (conflict || !SameSize(ours, theirs)) {
        for (std::span<const TTile> cells; !(cells = kept.Next()).empty();)
            target.Cells(kept.Position() - cells.size(), cells, std::vector<bool>(cells.size(), false));
        // The other side is read to its end too: a file that ended early is
        // refused whichever side is kept.
        for (MapCellStream& other = options.PreferTheirs ? maps.Ours : maps.Theirs; !other.Next().empty();) {
        }
        if (maps.Base)
            while (!maps.Base->Next().empty()) {
            }
        maps.RequireWhole();
    } else {
        MapCellGroup group({&maps.Ours, &maps.Theirs}, options.Tuning);
        const auto height = static_cast<std::uint64_t>(header.Height);
        std::vector<bool> conflicts;
        for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
            if (batch.Same) {
                target.Shared(batch.First, batch.Cells[0], maps.Ours.Bytes(), batch.FirstByte, batch.EndByte);
                continue;
            }
            conflicts.assign(batch.Cells[0].size(), false);
            for (std::size_t i = 0; i < conflicts.size(); ++i) {
                if (SameCell(batch.Cells[0][i], batch.Cells[1][i]))
                    continue;
                conflicts[i] = true;
                ++counts.Conflicts;
                const std::uint64_t index = batch.First + i;
                listener(maps.CellConflict({static_cast<std::int32_t>(index / height),
                                            static_cast<std::int32_t>(index % height), {}},
                                           nullptr, &batch.Cells[0][i], &batch.Cells[1][i]));
            }
            target.Cells(batch.First, batch.Cells[options.PreferTheirs ? 1 : 0], conflicts);
        }
        maps.RequireWhole();
    }
    if (!conflict && (headersDiffer || counts.Conflicts > 0))
        listener(WholeMapConflict(MergeConflict::Kind::BothAdded, options));
    if (conflict || headersDiffer || counts.Conflicts > 0)
        ++counts.Conflicts;
    target.End();
    return counts;
}

// Whether `side` changed any cell of BASE, a map of the same size; both
// are read to their ends.
bool ChangesCells(MapCellStream& base, MapCellStream& side, const TextureMerge& textures)
{
    bool changed = false;
    for (CellCursor was(base), now(side); !was.Done() && !now.Done(); was.Next(), now.Next())
        changed = changed || !SameAsBase(now.Cell(), was.Cell(), textures);
    return changed;
}

// Where `resized` put BASE: given, or found from the cells (which reads
// BASE and the side to their ends, so that a map that ended early is
// refused before any cell is merged).
std::optional<ResizeFit> FitOfSide(const MergeSource& base, const MergeSource& side, const MergeOptions& options)
{
    MapCellStream was(base.Bytes, base.Name), now(side.Bytes, side.Name);
    if (options.Offset)
        return FitOf(*options.Offset, was.Header(), now.Header());
    std::optional<ResizeFit> fit = FindResizeOffset(was, now);
    RequireWhole(was, base.Name);
    RequireWhole(now, side.Name);
    return fit;
}

// Where the resize (or both sides' resizes) put BASE, or the conflict that
// says why the merge cannot tell: reported, and nothing when it is so.
std::optional<ResizePlan> PlanResize(const MergeSources& sources, const MergeOptions& options,
                                     const TextureMerge& textures, const MergeListener& listener)
{
    Sides maps(sources, BaseStream::Opened);
    const MapHeader &base = maps.Base->Header(), &ours = maps.Ours.Header(), &theirs = maps.Theirs.Header();
    ResizePlan plan;
    auto sizeConflict = [&](const std::optional<ResizeFit>& ourFit, const std::optional<ResizeFit>& theirFit) {
        MergeConflict conflict = WholeMapConflict(MergeConflict::Kind::Size, options);
        conflict.BaseSize = SizeOf(base);
        conflict.OursSize = SizeOf(ours, ourFit);
        conflict.TheirsSize = SizeOf(theirs, theirFit);
        listener(conflict);
    };
    plan.OursResized = !SameSize(ours, base);
    plan.TheirsResized = !SameSize(theirs, base);
    if (plan.OursResized && plan.TheirsResized) {
        if (!SameSize(ours, theirs)) {
            sizeConflict(std::nullopt, std::nullopt);
            return std::nullopt;
        }
        const std::optional<ResizeFit> ourFit = FitOfSide(sources.Base, sources.Ours, options);
        const std::optional<ResizeFit> theirFit = FitOfSide(sources.Base, sources.Theirs, options);
        if (ourFit && theirFit && !(ourFit->Offset == theirFit->Offset)) {
            sizeConflict(ourFit, theirFit);
            return std::nullopt;
        }
        if (ourFit && theirFit) {
            plan.Offset = ourFit->Offset;
            return plan;
        }
    } else {
        const std::optional<ResizeFit> fit
            = FitOfSide(sources.Base, plan.OursResized ? sources.Ours : sources.Theirs, options);
        if (fit) {
            plan.Offset = fit->Offset;
            return plan;
        }
        // Nothing tells where the old map went. That matters only when the
        // other side changed cells, which would have to be placed.
        if (!ChangesCells(*maps.Base, plan.OursResized ? maps.Theirs : maps.Ours, textures))
            return plan;
    }
    listener(WholeMapConflict(MergeConflict::Kind::CannotTellWhere, options));
    return std::nullopt;
}

} // namespace

MergeCounts MergeMaps(const MergeSources& sources, const MergeOptions& options, MergeTarget& target,
                      const MergeListener& listener)
{
    // Both sides added the map: there is nothing to merge from.
    if (sources.Base.Bytes.Size() == 0)
        return WholeSide(sources, options, target, listener, WholeSideReason::BothAdded);
    std::optional<Sides> maps(std::in_place, sources, BaseStream::Opened);
    const MapHeader &base = maps->Base->Header(), &ours = maps->Ours.Header(), &theirs = maps->Theirs.Header();
    TextureMerge textures = MergeTextures(base.Textures, ours.Textures, theirs.Textures, PreferredOf(options.PreferTheirs),
                                          RemovedPositions::Dropped);
    // Names the sides gave one position past BASE's list differently matter
    // only where BASE's cells use it.
    const std::vector<std::int32_t> contested
        = textures.Contested.empty() ? std::vector<std::int32_t>() : TexturesUsed(*maps->Base, textures.Contested);
    textures.KeepContested(contested);
    if (options.Offset && SameSize(base, ours) && SameSize(base, theirs))
        throw OffsetWithoutResize(base.Width, base.Height);
    // A resize on either side: where it put BASE's cells, before anything
    // is written.
    std::optional<ResizePlan> plan;
    if (!SameSize(base, ours) || !SameSize(base, theirs)) {
        plan = PlanResize(sources, options, textures, listener);
        if (!plan)
            return WholeSide(sources, options, target, listener, WholeSideReason::Reported);
    }
    MergeCounts counts;
    MapHeader header;
    const MapHeader& size = plan && plan->OursResized ? ours : theirs;
    header.Width = size.Width;
    header.Height = size.Height;
    if (const std::optional<std::string> name = MergeThreeWay(base.Name, ours.Name, theirs.Name)) {
        header.Name = *name;
    } else {
        header.Name = options.PreferTheirs ? theirs.Name : ours.Name;
        ++counts.Conflicts;
        MergeConflict conflict;
        conflict.What = MergeConflict::Kind::Name;
        conflict.BaseName = base.Name;
        conflict.OursName = ours.Name;
        conflict.TheirsName = theirs.Name;
        listener(conflict);
    }
    header.CaptureTheFlag = *MergeThreeWay(base.CaptureTheFlag, ours.CaptureTheFlag, theirs.CaptureTheFlag);
    auto walk = [&] {
        return plan ? ResizedWalk(sources, options, textures, *plan)
                    : SameSizeWalk(sources, options, textures);
    };
    // A list that got shorter stays so only if no merged cell uses what it
    // lost: a first pass finds out.
    if (textures.Kept < textures.BaseCount) {
        NoTarget nowhere;
        MergeCounts ignored;
        if (walk()->Run(nowhere, ignored, nullptr)) {
            textures = MergeTextures(base.Textures, ours.Textures, theirs.Textures, PreferredOf(options.PreferTheirs),
                                     RemovedPositions::Kept);
            textures.KeepContested(contested);
        }
    }
    counts.Conflicts += textures.Conflicts.size();
    for (const TextureConflict& conflict : textures.Conflicts) {
        MergeConflict texture;
        texture.What = MergeConflict::Kind::Texture;
        texture.Texture = conflict;
        listener(texture);
    }
    header.Textures = textures.Merged;
    maps.reset();
    target.Begin(header);
    walk()->Run(target, counts, &listener);
    target.End();
    return counts;
}

} // namespace talvor
