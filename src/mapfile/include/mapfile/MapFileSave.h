#pragma once

// Saving a map that is never held whole: given in file order, a piece at a
// time, or a new map written straight from its size.

#include "mapfile/ByteIO.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileIO.h"
#include "mapfile/MapWriteQueue.h"
#include "mapfile/TextureList.h"
#include "mapdata/TTile.h"
#include "safefile/FileReplacement.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvor {

// A map saved to `path` as SaveMapToPath saves it, the same bytes, but
// given in file order: its header, then its cells as they come (a map read
// cell by cell is written as it is read, through a MapWriteQueue). Nothing
// takes the target's place before Finish(); destroyed before, the save
// discards its temporary file and the target stays as it was.
//
// A failure of the writing (the target refused, a full disk) does not stop
// the caller: it is kept, the pieces given after it are dropped, and
// Finish() throws it. Whoever reads the cells from a file can so read it to
// its end and report that file's own refusal first, as a load followed by
// a save does.
class StreamedMapSave {
public:
    // Checks the memory the writing holds; throws NotEnoughMemory.
    explicit StreamedMapSave(const std::string& path);
    ~StreamedMapSave();
    StreamedMapSave(const StreamedMapSave&) = delete;
    StreamedMapSave& operator=(const StreamedMapSave&) = delete;

    void Header(std::string_view name, std::int32_t width, std::int32_t height, bool captureTheFlag,
                const TextureList& textures);
    void Cells(std::span<const TTile> cells);
    // Every cell `stream` has still to give, read straight into the blocks
    // the writing formats.
    void CellsOf(MapCellStream& stream);
    // Waits for the writing, flushes the file to disk and puts it in the
    // target's place. Throws FileError (the first failure of the writing).
    SaveResult Finish();

    // Memory the writing holds at most.
    static std::uint64_t MemoryBytes() { return MapWriteQueue::MemoryBytes(); }

private:
    template <typename Write> void Give(Write&& write);

    std::string Path;
    std::exception_ptr Failure;
    std::optional<FileReplacement> File;
    std::optional<FdSink> Sink;
    std::optional<MapWriteQueue> Queue; // last: stops before the file goes
};

// What a new map holds besides its size.
struct NewMapView {
    const std::string& Name;
    const TextureList& Textures;
    bool CaptureTheFlag;
};

// Saves a new map of `width` x `height` cells, as SaveMapToPath saves
// TileGrid::CreateReset's grid (the same bytes), without making the grid:
// every column inside the ring is the same, so it is formatted once.
SaveResult SaveNewMapToPath(const std::string& path, const NewMapView& map, std::int32_t width, std::int32_t height);

} // namespace talvor
