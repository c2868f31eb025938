#pragma once

#include "mapfile/ByteIO.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/MapWriter.h"

#include <string>
#include <vector>

namespace talvor {

class MapCellStream;

// Opens `path` and reads the map it holds. Refuses a path that cannot be
// opened or is not a regular file (a folder, a pipe, a device), and a file
// the reader refuses; the message names the path and, for a parse error, the
// line and column. Nothing is built from a refused file.
MapReadResult LoadMapFromPath(const std::string& path, ProgressSink* progress = nullptr);

// Reads the map that `bytes` hold (a file already open, or bytes in memory
// such as standard input's), naming it `name` in messages, which locate a
// parse error by line and column as LoadMapFromPath's do.
MapReadResult LoadMapFromBytes(const MapBytes& bytes, const std::string& name, ProgressSink* progress = nullptr);

// A map file opened for reading, as LoadMapFromPath opens it (and refuses
// what it refuses), and its size.
struct OpenedMapFile {
    FileHandle File;
    std::uint64_t Size = 0;
};
// `shown` names the file in messages when the user knows it by another name
// than its path.
OpenedMapFile OpenMapFile(const std::string& path, const std::string& shown = {});

// Where a file's cells stop standing one a line, for a warning: "the cells
// stop being one per line at line L, ...: from cell (X, Y) on, ...".
// Empty when they never do (MapReadResult::ShiftedLine).
std::string CellsOffTheirLinesText(const MapReadResult& result);
// The same for a map `height` cells high.
std::string CellsOffTheirLinesText(const CellsOffLines& off, std::int32_t height);
// The same at the end of a refusal among the cells, where they stopped
// standing one a line at `line`, before the refused one: " (the cells stop
// being one per line at line L: a field is missing or extra there)".
std::string CellsOffLinesNote(std::uint64_t line);
// A located refusal (LocatedMapError) whose message ends with that note for
// `line` (0: none) when the line lies before the error's own and before the
// one the message names already; otherwise `error` as it is.
MapFileError WithCellsOffLines(const MapFileError& error, std::uint64_t line);

// A reader's error as the user sees it: for a parse error, the path with
// the line and column, counted in the bytes that were read, and the line
// where the cells stopped standing one a line before it
// (MapFileError::ShiftedCell); other errors already name the path. Either
// way the error keeps `path`.
MapFileError LocatedMapError(const std::string& path, const MapFileError& error, const MapBytes& bytes);

// What a save has to tell the user besides success: a file with several
// names replaced under one, extended attributes that could not be kept.
struct SaveResult {
    std::vector<std::string> Notes;
};

// Saves the map to `path` without ever damaging the file already there or
// anything else: the bytes go to a new temporary file in the same folder,
// which gets the old file's owner, group, permissions and extended
// attributes, is flushed to disk and is then renamed over the target
// (FileReplacement says which targets are refused and why). On any failure
// the temporary file is removed, the old file stays as it was, and
// FileError names the path and the reason. Cancelling through `progress`
// throws OperationCancelled, also with nothing changed.
SaveResult SaveMapToPath(const std::string& path, const MapFileView& map, ProgressSink* progress = nullptr);

// Where a byte lies in a file's text: its line and column, both from 1.
struct TextPosition {
    std::uint64_t Line = 1;
    std::uint64_t Column = 1;
};
// The position of byte `offset` of `bytes` (their end, when it lies past it).
TextPosition PositionOf(const MapBytes& bytes, std::uint64_t offset);


} // namespace talvor
