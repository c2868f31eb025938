/*
 * Moves bytes from memory or a file descriptor to callers, and from callers to a descriptor. A
 * source may return fewer bytes than asked, and 0 once nothing is left; the sink writes everything
 * or throws MapFileError.
 */
#include "mapfile/ByteIO.h"

#include "mapfile/MapFileTypes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talvor {

std::size_t MemorySource::Read(char* buffer, std::size_t capacity)
{
    const std::size_t n = std::min(capacity, Bytes.size() - Position);
    std::memcpy(buffer, Bytes.data() + Position, n);
    Position += n;
    return n;
}

std::size_t FdSource::Read(char* buffer, std::size_t capacity)
{
    // Compared in 64 bits, so a large Remaining is not cut short before the minimum is taken.
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, Remaining));
    if (capacity == 0)
        return 0;
    for (;;) {
        // pread leaves the descriptor's own position alone, so Offset alone decides where each
        // read starts.
        const ssize_t n = pread(Fd, buffer, capacity, static_cast<off_t>(Offset));
        if (n >= 0) {
            Offset += static_cast<std::uint64_t>(n);
            Remaining -= static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR)
            throw MapFileError::System("read", Path, errno);
    }
}

namespace {

// How much is written between two requests to start writeback.
constexpr std::uint64_t WritebackStride = 64u << 20;

} // namespace

FdSink::FdSink(int fd, std::string path, Writeback writeback) : Fd(fd), Path(std::move(path)), Mode(writeback)
{
    if (Mode == Writeback::AsWritten) {
        const off_t at = ::lseek(Fd, 0, SEEK_CUR);
        // A descriptor that cannot seek, such as a pipe, counts from 0.
        Offset = Started = at < 0 ? 0 : static_cast<std::uint64_t>(at);
    }
}

void FdSink::Write(const char* data, std::size_t size)
{
    // Added up front, since the loop runs size down to 0.
    Offset += size;
    while (size > 0) {
        const ssize_t n = write(Fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw MapFileError::System("write", Path, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    // Writes of 40 and then 30 MiB pass the 64 MiB stride and make one request for all 70.
    if (Mode == Writeback::AsWritten && Offset - Started >= WritebackStride) {
        // Only a request: a failure here is found and reported by the flush.
        ::sync_file_range(Fd, static_cast<off_t>(Started), static_cast<off_t>(Offset - Started), SYNC_FILE_RANGE_WRITE);
        Started = Offset;
    }
}

} // namespace talvor
