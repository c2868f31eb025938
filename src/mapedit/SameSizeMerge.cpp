// Three maps of one size merged as they stream: the bytes all three files
// share are parsed once and given to the target as they stand.
#include "MergeParts.h"

#include "mapfile/MapCellGroup.h"


namespace talvor {

namespace {

class SameSize : public CellWalk {
public:
    SameSize(const MergeSources& sources, const MergeOptions& options, const TextureMerge& textures)
        : CellWalk(sources, options, textures)
    {
    }

    bool Run(MergeTarget& target, MergeCounts& counts, const MergeListener* listener) override
    {
        MapCellGroup group({&Maps.Ours, &Maps.Theirs, &*Maps.Base}, Options.Tuning);
        const auto height = static_cast<std::uint64_t>(Maps.Ours.Header().Height);
        CellStep step(Maps, Options, Textures, counts, listener);
        std::vector<TTile> merged;
        std::vector<bool> conflicts;
        // Bytes all three files share are cells no side changed, written as
        // OURS holds them, only where OURS keeps its numbers and no side's
        // cell using a number BASE's list lacks has changed by its name.
        const bool copyShared = !Textures.RenumbersOurs() && Textures.Contested.empty();
        for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
            if (batch.Same && copyShared) {
                step.Unchanged(batch.Cells[0]);
                target.Shared(batch.First, batch.Cells[0], Maps.Ours.Bytes(), batch.FirstByte, batch.EndByte);
                continue;
            }
            const std::size_t count = batch.Cells[0].size();
            merged.resize(count);
            conflicts.assign(count, false);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t index = batch.First + i;
                const MergePlace place {static_cast<std::int32_t>(index / height),
                                        static_cast<std::int32_t>(index % height), {}};
                conflicts[i] = step.Merge(place, batch.Cells[2][i], batch.Cells[0][i], batch.Cells[1][i], merged[i])
                    == CellOutcome::Conflict;
            }
            target.Cells(batch.First, merged, conflicts);
        }
        Maps.RequireWhole();
        return step.UsesRemoved();
    }
};

} // namespace

std::unique_ptr<CellWalk> SameSizeWalk(const MergeSources& sources, const MergeOptions& options,
                                       const TextureMerge& textures)
{
    return std::make_unique<SameSize>(sources, options, textures);
}

} // namespace talvor
