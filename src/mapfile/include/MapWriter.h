#pragma once

#include "ByteIO.h"
#include "MapFileTypes.h"

#include <string>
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

} // namespace talvor
