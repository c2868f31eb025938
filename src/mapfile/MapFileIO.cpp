#include "MapFileIO.h"

#include "ByteIO.h"
#include "FileReplacement.h"
#include "MapReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

namespace talvor {

std::string DescribeFilePosition(const std::string& path, std::uint64_t offset)
{
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return {};
    std::uint64_t line = 1, column = 1, at = 0;
    std::vector<char> buffer(1u << 16);
    while (at < offset) {
        const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && at < offset; ++i, ++at) {
            if (buffer[static_cast<std::size_t>(i)] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

OpenedMapFile OpenMapFile(const std::string& path)
{
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer forever.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        throw MapFileError(SystemErrorText("Cannot open", path, errno));
    struct stat info {};
    if (fstat(file.Get(), &info) != 0)
        throw MapFileError(SystemErrorText("Cannot open", path, errno));
    if (S_ISDIR(info.st_mode))
        throw MapFileError("Cannot open \"" + path + "\": it is a folder, not a map file");
    if (!S_ISREG(info.st_mode))
        throw MapFileError("Cannot open \"" + path + "\": it is not a regular file");
    const int flags = fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return OpenedMapFile{std::move(file), static_cast<std::uint64_t>(info.st_size)};
}

MapFileError LocatedMapError(const std::string& path, const MapFileError& error)
{
    if (error.ByteOffset == MapFileError::NoOffset)
        return error;
    const std::string where = DescribeFilePosition(path, error.ByteOffset);
    MapFileError located("Cannot load \"" + path + "\"" + (where.empty() ? "" : ", " + where) + ": " + error.what(),
                         error.ByteOffset);
    located.CellIndex = error.CellIndex;
    return located;
}

MapReadResult LoadMapFromPath(const std::string& path, ProgressSink* progress)
{
    const OpenedMapFile file = OpenMapFile(path);
    try {
        MapReadResult result = ReadMapFile(FdBytes(file.File.Get(), path, file.Size), progress);
        // A cancel that came after the last report still counts.
        if (progress && !progress->Report(file.Size, file.Size))
            throw OperationCancelled();
        return result;
    } catch (const NotEnoughMemory& error) {
        throw MapFileError("Cannot load \"" + path + "\": " + error.what());
    } catch (const MapFileError& error) {
        throw LocatedMapError(path, error);
    }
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
        if (!IsMemoryShortage(error))
            throw;
        file.Fail("Not enough memory to write it (" + std::string(error.what()) + "): it needs about "
                  + MegabytesText(WriterMemoryBytes(map.Tiles.CellCount())));
    }
    file.Finish();
    // A cancel that came after the last report still counts.
    if (progress && !progress->Report(1, 1))
        throw OperationCancelled();
    return SaveResult{file.Replace()};
}

} // namespace talvor
