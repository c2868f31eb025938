#pragma once

#include "ByteIO.h"
#include "MapFileTypes.h"

#include <cstdint>

namespace talvor {

// Reads a whole map from `source`. A file that does not parse, whose size
// is outside 1..9999, or that ends before its header and texture names are
// complete is refused with MapFileError (nothing is built from it). A file
// that ends among the cells gives the partial map with EarlyEnd set.
// `totalBytes` (if known) and `progress` report how far reading has come;
// the progress sink can cancel (OperationCancelled).
// `maxCells` refuses a declared size of more cells than that before any grid
// is made (the fuzzer bounds its memory with it).
MapReadResult ReadMapFile(ByteSource& source, ProgressSink* progress = nullptr, std::uint64_t totalBytes = 0,
                          std::uint64_t maxCells = ~std::uint64_t{0});

// Reads an open regular file of `size` bytes, splitting a large cell list
// between two threads when the file has the editor's own layout (one cell
// a line) and checking that split; otherwise one thread reads it all.
MapReadResult ReadMapFileFd(int fd, const std::string& path, std::uint64_t size, ProgressSink* progress = nullptr);

} // namespace talvor
