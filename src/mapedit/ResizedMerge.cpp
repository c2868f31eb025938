// Merges in which one side or both resized the map: all three maps are
// streamed in the resized map's order (a translation keeps the order of
// cells), and each of BASE's cells is met where the resize put it.
#include "MergeParts.h"

#include "mapfile/MapCellGroup.h"

namespace talvor {

namespace {

// One side resized (R), the other (S) kept BASE's size. The merged map is
// R's size: R's cells in file order, and S's at their places moved by the
// offset. A translation keeps the order of cells (column by column, then
// row), so the two streams are merged like two sorted lists; S's cells that
// land outside R come in that order too.
class OneResized : public CellWalk {
public:
    OneResized(const MergeSources& sources, const MergeOptions& options, const TextureMerge& textures,
               const ResizePlan& plan)
        : CellWalk(sources, options, textures), Plan(plan)
    {
    }

    bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener) override
    {
        const bool oursResized = Plan.OursResized;
        const CellOutcome resizedSide = oursResized ? CellOutcome::Ours : CellOutcome::Theirs;
        const CellOutcome keptSide = oursResized ? CellOutcome::Theirs : CellOutcome::Ours;
        ReadAheadCursor resized(oursResized ? Maps.Ours : Maps.Theirs);
        // BASE has the kept side's size: the two are read side by side.
        PairCursor kept(oursResized ? Maps.Theirs : Maps.Ours, *Maps.Base, Options.Tuning);
        const CellOffset offset = Plan.Offset;
        CellStep step(Maps, Options, Textures, counts, listener);
        MergedCells merged(target);
        while (!resized.Done() || !kept.Done()) {
            const std::int32_t x = kept.Done() ? 0 : kept.X() + offset.Dx, y = kept.Done() ? 0 : kept.Y() + offset.Dy;
            const MergePlace place {x, y, CellOffset {kept.X(), kept.Y()}};
            const bool keptFirst = !kept.Done()
                && (resized.Done() || x < resized.X() || (x == resized.X() && y < resized.Y()));
            if (keptFirst) {
                step.Cut(place, kept.Second(), kept.First(), keptSide);
                kept.Next();
                continue;
            }
            if (kept.Done() || x != resized.X() || y != resized.Y()) {
                merged.Add(step.Made(resized.Cell(), resizedSide), CellOutcome::Unchanged);
                resized.Next();
                continue;
            }
            const TTile& ours = oursResized ? resized.Cell() : kept.First();
            const TTile& theirs = oursResized ? kept.First() : resized.Cell();
            TTile cell;
            merged.Add(cell, step.Merge(place, kept.Second(), ours, theirs, cell));
            resized.Next();
            kept.Next();
        }
        merged.Flush();
        Maps.RequireWhole();
        return step.UsesRemoved();
    }

private:
    ResizePlan Plan;
};

// Both sides resized the same way: they are read side by side, and each
// cell's BASE is the cell the resize moved there; a cell the resize made has
// the empty floor it made there for BASE (a ring made of walls is then a
// change, on the side that made it).
class BothResized : public CellWalk {
public:
    BothResized(const MergeSources& sources, const MergeOptions& options, const TextureMerge& textures,
                const ResizePlan& plan)
        : CellWalk(sources, options, textures), Plan(plan)
    {
    }

    bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener) override
    {
        MapCellGroup group({&Maps.Ours, &Maps.Theirs}, Options.Tuning);
        const auto height = static_cast<std::uint64_t>(Maps.Ours.Header().Height);
        const TTile made {};
        // BASE's cells come in the merged map's order, some cut: the cursor
        // moves on to each one the merged map holds.
        CellCursor base(*Maps.Base);
        const std::int32_t baseWidth = Maps.Base->Header().Width, baseHeight = Maps.Base->Header().Height;
        CellStep step(Maps, Options, Textures, counts, listener);
        std::vector<TTile> merged;
        std::vector<bool> conflicts;
        // Bytes both sides share are the same cell only where both sides
        // number their textures as the merged list does: a texture each side
        // added has one number on both and a different name.
        const bool sharedBytesAlike = !Textures.RenumbersTheirs() && !Textures.RenumbersOurs();
        for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
            const std::size_t count = batch.Cells[0].size();
            merged.resize(count);
            conflicts.assign(count, false);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t index = batch.First + i;
                const auto x = static_cast<std::int32_t>(index / height), y = static_cast<std::int32_t>(index % height);
                const std::int32_t wasX = x - Plan.Offset.Dx, wasY = y - Plan.Offset.Dy;
                const bool fromBase = wasX >= 0 && wasY >= 0 && wasX < baseWidth && wasY < baseHeight;
                if (fromBase)
                    while (base.Position() < static_cast<std::uint64_t>(wasX) * static_cast<std::uint64_t>(baseHeight)
                                                 + static_cast<std::uint64_t>(wasY))
                        base.Next();
                MergePlace place {x, y, {}};
                if (fromBase)
                    place.Was = CellOffset {wasX, wasY};
                conflicts[i] = step.Merge(place, fromBase ? base.Cell() : made, batch.Cells[0][i], batch.Cells[1][i],
                                          merged[i])
                    == CellOutcome::Conflict;
            }
            if (batch.Same && sharedBytesAlike)
                target.Shared(batch.First, batch.Cells[0], Maps.Ours.Bytes(), batch.FirstByte, batch.EndByte);
            else
                target.Cells(batch.First, merged, conflicts);
        }
        base.Finish();
        Maps.RequireWhole();
        return step.UsesRemoved();
    }

private:
    ResizePlan Plan;
};

} // namespace

std::unique_ptr<CellWalk> ResizedWalk(const MergeSources& sources, const MergeOptions& options,
                                      const TextureMerge& textures, const ResizePlan& plan)
{
    if (plan.OursResized && plan.TheirsResized)
        return std::make_unique<BothResized>(sources, options, textures, plan);
    return std::make_unique<OneResized>(sources, options, textures, plan);
}

} // namespace talvor
