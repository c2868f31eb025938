/*
 * Opens, loads and saves map files, and turns an error at a byte offset into a message with line
 * and column. A load runs from OpenMapFile through LoadMapFromBytes to ReadMapFile; a MapFileError
 * from the reader passes through LocatedMapError, which goes over the bytes again to find the
 * place. A save writes through a FileReplacement, whose Replace comes last, after the writing,
 * Finish and a final question about cancelling.
 */
#include "mapfile/MapFileIO.h"

#include "mapfile/ByteIO.h"
#include "mapfile/ConflictMarkers.h"
#include "safefile/FileReplacement.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace talvor {

// Reads every byte before `offset`, so the cost grows with it. Columns count bytes, not
// characters: in "ab\ncd" offset 4 is column 2 of the second line.
TextPosition PositionOf(const MapBytes& bytes, std::uint64_t offset)
{
    TextPosition position;
    const std::unique_ptr<ByteSource> source = bytes.Range(0, offset);
    std::vector<char> buffer(1u << 16);
    for (std::size_t n; (n = source->Read(buffer.data(), buffer.size())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                ++position.Line;
                position.Column = 1;
            } else {
                ++position.Column;
            }
        }
    }
    return position;
}

namespace {

std::string PositionText(const TextPosition& position)
{
    return "line " + std::to_string(position.Line) + ", column " + std::to_string(position.Column);
}

} // namespace

// `shown` replaces the path in error messages only; the file opened is `path`.
OpenedMapFile OpenMapFile(const std::string& path, const std::string& shown)
{
    const std::string& name = shown.empty() ? path : shown;
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer forever.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        throw MapFileError::System("open", name, errno);
    struct stat info {};
    // The checks use the open descriptor, so they hold for the very file that will be read even if
    // the path is given to another one meanwhile.
    if (fstat(file.Get(), &info) != 0)
        throw MapFileError::System("open", name, errno);
    // Opening a folder for reading succeeds, so it has to be caught here; EISDIR gives the error a
    // system code although no call failed.
    if (S_ISDIR(info.st_mode))
        throw MapFileError::Refused(name, "it is a folder, not a map file", EISDIR);
    if (!S_ISREG(info.st_mode))
        throw MapFileError::Refused(name, "it is not a regular file");
    // The flag served only the open. If it cannot be read or cleared the file is used all the
    // same, as only regular files get this far.
    const int flags = fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return OpenedMapFile{std::move(file), static_cast<std::uint64_t>(info.st_size)};
}

std::string CellsOffTheirLinesText(const MapReadResult& result)
{
    // Without a grid there is no height to turn the cell index into a column and a row.
    if (result.Map.Tiles.Empty())
        return {};
    return CellsOffTheirLinesText({result.ShiftedLine, result.ShiftedCell}, result.Map.Tiles.Height());
}

std::string CellsOffTheirLinesText(const CellsOffLines& off, std::int32_t height)
{
    if (off.Line == 0 || height <= 0)
        return {};
    // Cells are numbered down the columns: at a height of 100, cell 250 is shown as (2, 50).
    const auto rows = static_cast<std::uint64_t>(height);
    return "the cells stop being one per line at line " + std::to_string(off.Line)
           + ", as when a line lacks a field or has one too many: from cell (" + std::to_string(off.Cell / rows) + ", "
           + std::to_string(off.Cell % rows) + ") on, each cell may be read from its neighbours' fields";
}

// WithCellsOffLines takes this note off again by its length, so it must stand last in a message
// and come out the same for the same line.
std::string CellsOffLinesNote(std::uint64_t line)
{
    return " (the cells stop being one per line at line " + std::to_string(line) + ": a field is missing or extra there)";
}

MapFileError WithCellsOffLines(const MapFileError& error, std::uint64_t line)
{
    if (line == 0 || line >= error.Line || (error.ShiftedLine != 0 && error.ShiftedLine <= line))
        return error;
    std::string message = error.what();
    if (error.ShiftedLine != 0)
        message.resize(message.size() - CellsOffLinesNote(error.ShiftedLine).size());
    MapFileError noted = error.WithMessage(message + CellsOffLinesNote(line));
    noted.ShiftedLine = line;
    return noted;
}

// An error without an offset gets only the path and the bytes. Otherwise merge markers take
// precedence over what the reader said, and only then is the place worked out. RefusedBytes holds
// the address of `bytes`, not a copy, so it can be used only while they exist.
MapFileError LocatedMapError(const std::string& path, const MapFileError& error, const MapBytes& bytes)
{
    if (error.ByteOffset == MapFileError::NoOffset) {
        MapFileError placed = error;
        placed.Path = path;
        placed.RefusedBytes = &bytes;
        return placed;
    }
    // A text merge's markers are why the file does not parse, whatever the
    // reader found at them; only a refused file is searched for them.
    if (const std::optional<std::uint64_t> markers = ConflictMarkersLine(bytes)) {
        MapFileError merged("Cannot load \"" + path + "\": " + ConflictMarkersText(path, *markers), error.ByteOffset);
        merged.CellIndex = error.CellIndex;
        merged.Path = path;
        merged.Line = *markers;
        merged.Column = 1;
        merged.RefusedBytes = &bytes;
        return merged;
    }
    std::optional<TextPosition> position;
    try {
        position = PositionOf(bytes, error.ByteOffset);
    } catch (const MapFileError&) {
        // The file can no longer be read: the message goes without its place.
    }
    MapFileError located("Cannot load \"" + path + "\"" + (position ? ", " + PositionText(*position) : std::string())
                             + ": " + error.what(),
                         error.ByteOffset);
    located.CellIndex = error.CellIndex;
    located.Path = path;
    located.RefusedBytes = &bytes;
    located.ShiftedCell = error.ShiftedCell;
    located.ShiftedOffset = error.ShiftedOffset;
    if (!position)
        return located;
    located.Line = position->Line;
    located.Column = position->Column;
    // NoOffset in ShiftedCell means that no shift was seen.
    if (error.ShiftedCell == MapFileError::NoOffset)
        return located;
    // Stays 0 if the place cannot be read, which WithCellsOffLines takes as nothing to note.
    std::uint64_t shiftedLine = 0;
    try {
        shiftedLine = PositionOf(bytes, error.ShiftedOffset).Line;
    } catch (const MapFileError&) {
        // As above: the message goes without the note.
    }
    return WithCellsOffLines(located, shiftedLine);
}

MapReadResult LoadMapFromBytes(const MapBytes& bytes, const std::string& name, ProgressSink* progress)
{
    try {
        MapReadResult result = ReadMapFile(bytes, progress);
        // A cancel that came after the last report still counts.
        if (progress && !progress->Report(bytes.Size(), bytes.Size()))
            throw OperationCancelled();
        return result;
    } catch (const NotEnoughMemory& error) {
        // A shortage of memory becomes a MapFileError too, marked MemoryShort so that callers can
        // tell it from a bad file. It gets no line or column, as no byte of the file is at fault.
        MapFileError refusal("Cannot load \"" + name + "\": " + error.what());
        refusal.Path = name;
        refusal.MemoryShort = true;
        throw refusal;
    } catch (const MapFileError& error) {
        throw LocatedMapError(name, error, bytes);
    }
}

MapReadResult LoadMapFromPath(const std::string& path, ProgressSink* progress)
{
    // Must live until the load returns: FdBytes reads through its descriptor.
    const OpenedMapFile file = OpenMapFile(path);
    return LoadMapFromBytes(FdBytes(file.File.Get(), path, file.Size), path, progress);
}

SaveResult SaveMapToPath(const std::string& path, const MapFileView& map, ProgressSink* progress)
{
    FileReplacement file(path, "save");
    FdSink sink(file.Fd(), path, FdSink::Writeback::AsWritten);
    try {
        WriteMapFile(sink, map, progress);
    } catch (const NotEnoughMemory& error) {
        file.Fail(error.what());
    } catch (const std::bad_alloc&) {
        file.Fail("Not enough memory to write it: it needs about "
                  + MegabytesText(WriterMemoryBytes(map.Tiles.CellCount())));
    } catch (const std::system_error& error) {
        // Other system errors go on unchanged; only a shortage of memory gets the message with the
        // estimate.
        if (!IsMemoryShortage(error))
            throw;
        file.Fail("Not enough memory to write it (" + std::string(error.what()) + "): it needs about "
                  + MegabytesText(WriterMemoryBytes(map.Tiles.CellCount())));
    }
    // Finish comes before the last question about cancelling and Replace after it, so a cancel is
    // never reported for a save that has already replaced the file.
    file.Finish();
    // A cancel that came after the last report still counts.
    if (progress && !progress->Report(1, 1))
        throw OperationCancelled();
    return SaveResult{file.Replace()};
}

} // namespace talvor
