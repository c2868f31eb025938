#include "MapReader.h"

#include "CellParser.h"
#include "TokenReader.h"

namespace talvor {

namespace {

void RequireExtent(std::int32_t value, const char* what, std::uint64_t offset)
{
    if (!IsValidMapExtent(value))
        throw MapFileError(std::string("The ") + what + " " + std::to_string(value)
                               + " is outside 1 to 9999 (byte offset " + std::to_string(offset) + ")",
                           offset);
}

} // namespace

MapHeader ReadMapHeader(TokenReader& reader)
{
    MapHeader header;
    auto need = [&](bool present, const char* what) {
        if (!present)
            throw MapFileError(std::string("The file ends before ") + what + " (byte offset "
                                   + std::to_string(reader.Offset()) + ")",
                               reader.Offset());
    };
    need(reader.Word(header.Name, "the map name"), "the map name");
    std::uint64_t at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(header.Width, "the map width"), "the map width");
    RequireExtent(header.Width, "map width", at);
    at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(header.Height, "the map height"), "the map height");
    RequireExtent(header.Height, "map height", at);
    need(reader.Flag(header.CaptureTheFlag, "the capture-the-flag flag"), "the capture-the-flag flag");
    std::int32_t count = 0;
    need(reader.Number(count, "the texture count"), "the texture count");
    // No reserve(): the count is only a claim until the names are there.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!reader.Word(name, "a texture name"))
            throw MapFileError("The file ends after " + std::to_string(i) + " of the " + std::to_string(count)
                                   + " texture names it announces (byte offset " + std::to_string(reader.Offset())
                                   + ")",
                               reader.Offset());
        header.Textures.push_back(std::move(name));
    }
    return header;
}

MapReadResult ReadMapFile(ByteSource& source, ProgressSink* progress, std::uint64_t totalBytes, std::uint64_t maxCells)
{
    TokenReader reader(source, 0, 1u << 16);
    MapHeader header = ReadMapHeader(reader);
    if (static_cast<std::uint64_t>(header.Width) * static_cast<std::uint64_t>(header.Height) > maxCells)
        throw MapFileError("A map of " + std::to_string(header.Width) + " x " + std::to_string(header.Height)
                           + " cells is larger than this reader allows");
    MapReadResult result;
    result.Map.Tiles = TileGrid::CreateReset(header.Width, header.Height);
    const CellRun run = ParseCells(reader, result.Map.Tiles, 0, result.Map.Tiles.CellCount(), NoStopOffset,
                                   progress, totalBytes);
    result.Map.Name = std::move(header.Name);
    result.Map.Textures = std::move(header.Textures);
    result.Map.CaptureTheFlag = header.CaptureTheFlag;
    result.EarlyEnd = run.EarlyEnd;
    result.CellsRead = run.Next;
    result.PartialCell = run.PartialCell;
    return result;
}

} // namespace talvor
