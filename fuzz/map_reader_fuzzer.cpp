// libFuzzer target for the map file reader.
//
// On every input the reader either refuses it with MapFileError, or returns
// a map of 1..9999 x 1..9999 cells whose grid holds exactly that many cells.
// An input it accepts completely must survive a round trip: writing the map
// and reading it back gives the same map, and writing that again gives the
// same bytes.
#include "MapReader.h"
#include "MapWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace talvor;

namespace {

// Keeps every run within memory: larger declared maps are refused.
constexpr std::uint64_t MaxCells = 1u << 16;

[[noreturn]] void Oracle(const char* what)
{
    std::fprintf(stderr, "oracle failure: %s\n", what);
    std::abort();
}

std::string Write(const MapFileContents& map)
{
    StringSink sink;
    WriteMapFile(sink, MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
    return sink.Bytes;
}

bool SameMap(const MapFileContents& a, const MapFileContents& b)
{
    if (a.Name != b.Name || a.Textures != b.Textures || a.CaptureTheFlag != b.CaptureTheFlag
        || a.Tiles.Width() != b.Tiles.Width() || a.Tiles.Height() != b.Tiles.Height())
        return false;
    for (std::size_t i = 0; i < a.Tiles.CellCount(); ++i)
        if (!(a.Tiles.Data()[i] == b.Tiles.Data()[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    MapReadResult result;
    try {
        result = ReadMapFile(source, nullptr, 0, MaxCells);
    } catch (const MapFileError&) {
        return 0; // refused as a whole; nothing was built
    }
    const TileGrid& grid = result.Map.Tiles;
    if (!IsValidMapExtent(grid.Width()) || !IsValidMapExtent(grid.Height()) || grid.Data() == nullptr)
        Oracle("accepted map with a size outside 1..9999");
    if (grid.CellCount() != static_cast<std::size_t>(grid.Width()) * static_cast<std::size_t>(grid.Height()))
        Oracle("grid does not hold width x height cells");
    if (result.CellsRead > grid.CellCount() || (!result.EarlyEnd && result.CellsRead != grid.CellCount()))
        Oracle("cell count read is inconsistent");
    if (result.Map.Name.empty() || result.Map.Name.size() > 255)
        Oracle("name of a length a file cannot hold");
    if (result.EarlyEnd)
        return 0;

    const std::string first = Write(result.Map);
    MemorySource again(first);
    MapReadResult back;
    try {
        back = ReadMapFile(again);
    } catch (const MapFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Oracle("the written map was refused");
    }
    if (back.EarlyEnd)
        Oracle("the written map ended early");
    if (!SameMap(back.Map, result.Map))
        Oracle("the map changed in a round trip");
    if (Write(back.Map) != first)
        Oracle("writing again gave other bytes");
    return 0;
}
