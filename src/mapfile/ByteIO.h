#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvor {

// Where the reader takes its bytes from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; 0 means the end. Throws MapFileError.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
};

// Where the writer puts its bytes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of it or throws MapFileError.
    virtual void Write(const char* data, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : Bytes(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;

private:
    std::string_view Bytes;
    std::size_t Position = 0;
};

class StringSink : public ByteSink {
public:
    void Write(const char* data, std::size_t size) override { Bytes.append(data, size); }
    std::string Bytes;
};

// Reads a file descriptor from `offset` (with pread) up to `limit`, or with
// read() when `offset` is negative (pipes and the like).
class FdSource : public ByteSource {
public:
    FdSource(int fd, std::string path, std::int64_t offset = -1, std::uint64_t limit = ~std::uint64_t{0})
        : Fd(fd), Path(std::move(path)), Offset(offset), Remaining(limit) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;

private:
    int Fd;
    std::string Path;
    std::int64_t Offset;
    std::uint64_t Remaining;
};

class FdSink : public ByteSink {
public:
    FdSink(int fd, std::string path) : Fd(fd), Path(std::move(path)) {}
    void Write(const char* data, std::size_t size) override;

private:
    int Fd;
    std::string Path;
};

// "path: reason" for the current errno.
std::string SystemErrorText(const std::string& what, const std::string& path, int error);

} // namespace talvor
