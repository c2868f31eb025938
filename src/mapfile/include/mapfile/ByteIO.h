#pragma once

#include "safefile/FileError.h"
#include "safefile/FileHandle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace talvor {

// Where the reader takes its bytes from.
class ByteSource {
public:
    static constexpr std::uint64_t UnknownEnd = ~std::uint64_t{0};
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; 0 means the end. Throws MapFileError.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
    // The file offset at which the bytes end, when known in advance.
    virtual std::uint64_t EndOffset() const { return UnknownEnd; }
};

// Where the writer puts its bytes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of it or throws MapFileError.
    virtual void Write(const char* data, std::size_t size) = 0;
};

// Bytes in memory; `startOffset` is where in the file they begin.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::uint64_t startOffset = 0) : Bytes(bytes), Start(startOffset) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::uint64_t EndOffset() const override { return Start + Bytes.size(); }

private:
    std::string_view Bytes;
    std::uint64_t Start;
    std::size_t Position = 0;
};

class StringSink : public ByteSink {
public:
    void Write(const char* data, std::size_t size) override { Bytes.append(data, size); }
    std::string Bytes;
};

// Reads an open file from `offset` (with pread) for at most `limit` bytes.
class FdSource : public ByteSource {
public:
    FdSource(int fd, std::string path, std::uint64_t offset, std::uint64_t limit)
        : Fd(fd), Path(std::move(path)), Offset(offset), Remaining(limit),
          End(limit == ~std::uint64_t{0} ? UnknownEnd : offset + limit) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::uint64_t EndOffset() const override { return End; }

private:
    int Fd;
    std::string Path;
    std::uint64_t Offset;
    std::uint64_t Remaining;
    std::uint64_t End;
};

// A whole map file that the reader may read from any offset, as often as it
// likes (two threads read one large file at once): an open regular file, or
// bytes in memory.
class MapBytes {
public:
    virtual ~MapBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // The bytes from `offset` on, at most `length` of them.
    virtual std::unique_ptr<ByteSource> Range(std::uint64_t offset, std::uint64_t length) const = 0;
};

class FdBytes : public MapBytes {
public:
    FdBytes(int fd, std::string path, std::uint64_t size) : Fd(fd), Path(std::move(path)), Bytes(size) {}
    std::uint64_t Size() const override { return Bytes; }
    std::unique_ptr<ByteSource> Range(std::uint64_t offset, std::uint64_t length) const override
    {
        return std::make_unique<FdSource>(Fd, Path, offset, length);
    }

private:
    int Fd;
    std::string Path;
    std::uint64_t Bytes;
};

class MemoryBytes : public MapBytes {
public:
    explicit MemoryBytes(std::string_view bytes) : Bytes(bytes) {}
    std::uint64_t Size() const override { return Bytes.size(); }
    std::unique_ptr<ByteSource> Range(std::uint64_t offset, std::uint64_t length) const override
    {
        const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, Bytes.size()));
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(length, Bytes.size() - from));
        return std::make_unique<MemorySource>(Bytes.substr(from, count), from);
    }

private:
    std::string_view Bytes;
};

// Writes to an open file from its current offset. With
// Writeback::AsWritten it asks the system to start writing every 64 MiB to
// disk as soon as it is written, so that a flush at the end (fsync) finds
// little left to do; whether the data is on disk is still only known after
// that flush.
class FdSink : public ByteSink {
public:
    enum class Writeback { Later, AsWritten };
    FdSink(int fd, std::string path, Writeback writeback = Writeback::Later);
    void Write(const char* data, std::size_t size) override;

private:
    int Fd;
    std::string Path;
    Writeback Mode;
    std::uint64_t Offset = 0;  // file offset of the next byte
    std::uint64_t Started = 0; // writeback asked for up to here
};

} // namespace talvor
