/*
 * Feeds the pieces of a merged map to one MapWriteQueue strictly in call order, Begin first and
 * End last; cell positions and conflict marks are ignored, because the output is purely
 * sequential.
 */
#include "mapedit/MergeTarget.h"

#include "mapfile/MapWriter.h"

namespace talvor {

MapFileTarget::MapFileTarget(ByteSink& sink) : Writing(std::make_unique<MapWriteQueue>(sink)) {}

MapFileTarget::~MapFileTarget() = default;

std::uint64_t MapFileTarget::MemoryBytes()
{
    return MapWriteQueue::MemoryBytes();
}

void MapFileTarget::Begin(const MapHeader& header)
{
    Writing->Text(FormatMapHeader(header.Name, header.Width, header.Height, header.CaptureTheFlag, header.Textures));
}

void MapFileTarget::Shared(std::uint64_t, std::span<const TTile>, const MapBytes& file, std::uint64_t from,
                           std::uint64_t to)
{
    // The parsed cells go unused: copying the bytes keeps the spelling they have in `file`.
    Writing->Bytes(file, from, to);
}

void MapFileTarget::Cells(std::uint64_t, std::span<const TTile> cells, const std::vector<bool>&)
{
    Writing->Cells(cells);
}

void MapFileTarget::End()
{
    Writing->Finish();
}

} // namespace talvor
