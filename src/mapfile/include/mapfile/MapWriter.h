#pragma once

#include "mapfile/ByteIO.h"
#include "mapfile/CellFields.h"
#include "mapfile/MapFileTypes.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// What the writer needs of a map; it does not own anything.
struct MapFileView {
    const std::string& Name;
    const TextureList& Textures;
    bool CaptureTheFlag;
    const TileGrid& Tiles;
};

// Writes the map in the map file format: CR LF after every line, one TAB
// between the fields of a cell line, a wall line (8 fields) or a floor line
// (10 fields) chosen by the cell's Wall field alone. Names are written as
// they are. Large maps are formatted by two threads in blocks and written in
// order. Throws MapFileError when the sink fails, OperationCancelled when
// `progress` says so.
void WriteMapFile(ByteSink& sink, const MapFileView& map, ProgressSink* progress = nullptr);

// Memory the writer holds for a map of `cells` cells besides the map itself
// (its formatting buffers), for messages.
std::uint64_t WriterMemoryBytes(std::size_t cells);

// The bytes of one cell line, for tests and tools.
std::string FormatCellLine(const TTile& tile);

// For a map written a piece at a time (tlvtool merge): everything before the
// cells, and the cell lines of `cells` into `out`, which has room for
// cells.size() * MaxCellLineBytes bytes; returns how many it wrote.
std::string FormatMapHeader(std::string_view name, std::int32_t width, std::int32_t height, bool captureTheFlag,
                            const TextureList& textures);
std::size_t FormatCellLines(std::span<const TTile> cells, char* out);

} // namespace talvor
