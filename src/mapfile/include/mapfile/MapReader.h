#pragma once

#include "mapfile/ByteIO.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/MapReadOptions.h"

#include <cstdint>

namespace talvor {

// Reads a whole map. This is the one way a map file is read: Load in the
// editor, tlvtool (both through LoadMapFromPath) and the fuzzer come here.
// A file that does not parse, whose size is outside 1..9999, or that ends
// before its header and texture names are complete is refused with
// MapFileError (nothing is built from it). A file that ends among the cells
// gives the partial map with EarlyEnd set. A map that does not fit in the
// memory the process can get raises NotEnoughMemory, saying what it needs.
// `progress` hears how far reading has come and can cancel
// (OperationCancelled).
MapReadResult ReadMapFile(const MapBytes& file, ProgressSink* progress = nullptr, const MapReadOptions& options = {});

} // namespace talvor
