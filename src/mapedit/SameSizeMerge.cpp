// Three maps of one size merged as they stream: the bytes all three files
// share are parsed once and given to the target as they stand.
#include "MergeParts.h"

#include "mapfile/MapCellGroup.h"

#include <algorithm>

namespace talvor {

namespace {

class SameSize : public CellWalk {
public:
    SameSize(const MergeSources& sources, const MergeOptions& options, const TextureMerge& textures)
        : Maps(sources, true), Options(options), Textures(textures)
    {
    }

    bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener) override
    {
        MapCellGroup group({&Maps.Ours, &Maps.Theirs, &*Maps.Base}, Options.Tuning);
        const auto height = static_cast<std::uint64_t>(Maps.Ours.Header().Height);
        bool usesRemoved = false;
        std::vector<TTile> merged;
        std::vector<bool> conflicts;
        // Bytes all three files share are cells no side changed, written as
        // OURS holds them, only where OURS keeps its numbers and no side's
        // cell using a number BASE's list lacks has changed by its name.
        const bool copyShared = !Textures.RenumbersOurs() && Textures.Contested.empty();
        for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
            if (batch.Same && copyShared) {
                // Cells no side changed still use what they used: a position
                // a side's list lost is removed only if none does.
                if (Textures.Kept < Textures.BaseCount && !usesRemoved)
                    usesRemoved = std::any_of(batch.Cells[0].begin(), batch.Cells[0].end(), [&](const TTile& cell) {
                        return UsesTexture(cell, [&](std::int32_t index) { return Textures.Removed(index); });
                    });
                target.Shared(batch.First, batch.Cells[0], Maps.Ours.Bytes(), batch.FirstByte, batch.EndByte);
                continue;
            }
            const std::size_t count = batch.Cells[0].size();
            merged.resize(count);
            conflicts.assign(count, false);
            for (std::size_t i = 0; i < count; ++i) {
                const TTile &ours = batch.Cells[0][i], &theirs = batch.Cells[1][i], &base = batch.Cells[2][i];
                const CellOutcome outcome = MergeCell(base, ours, theirs, Textures, Options.PreferTheirs, merged[i]);
                Count(outcome, counts);
                usesRemoved = usesRemoved || UsesRemovedTexture(outcome, Options.PreferTheirs, ours, theirs, Textures);
                if (outcome == CellOutcome::Conflict) {
                    conflicts[i] = true;
                    const std::uint64_t index = batch.First + i;
                    if (listener)
                        (*listener)(Where(static_cast<std::int32_t>(index / height),
                                          static_cast<std::int32_t>(index % height)),
                                    Maps.CellConflict(&base, &ours, &theirs));
                }
            }
            target.Cells(batch.First, merged, conflicts);
        }
        Maps.RequireWhole();
        return usesRemoved;
    }

private:
    Sides Maps;
    const MergeOptions& Options;
    const TextureMerge& Textures;
};

} // namespace

std::unique_ptr<CellWalk> SameSizeWalk(const MergeSources& sources, const MergeOptions& options,
                                       const TextureMerge& textures)
{
    return std::make_unique<SameSize>(sources, options, textures);
}

} // namespace talvor
