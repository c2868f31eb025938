#pragma once

// A map as text a reviewer can read, as textconv prints it: the header,
// then one line per cell in file order, "X,Y" and the cell in words. Made
// here for the command and for the Python module alike.

#include "maprecords/LineOutput.h"

#include "mapfile/ByteIO.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/MapCellStream.h"

#include <functional>
#include <optional>
#include <string>

namespace talvor {

// Where the map's text comes from: its stream, opened on demand, and all
// its bytes, which the file's rest is shown from when it is not a map.
struct MapTextSource {
    std::function<void(std::optional<MapCellStream>&)> OpenStream;
    std::function<const MapBytes&()> Bytes;
};

// What the text ended with besides the cells, for the user to hear.
struct MapTextEnd {
    std::optional<CellsEnd> EarlyEnd; // the file ended before all its cells
    std::string NotAMap;              // the reader's refusal, after which the file is shown as it stands
};

// Writes the map's text into `out`. A file that does not parse is shown as
// far as it is a map, then as it stands from the line where it stops being
// one. Throws MapFileError for a file that cannot be read at all.
MapTextEnd WriteMapText(const MapTextSource& source, LineOutput& out);

} // namespace talvor
