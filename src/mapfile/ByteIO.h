#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : Bytes(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::uint64_t EndOffset() const override { return Bytes.size(); }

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
        : Fd(fd), Path(std::move(path)), Offset(offset), Remaining(limit),
          End(offset >= 0 && limit != ~std::uint64_t{0} ? static_cast<std::uint64_t>(offset) + limit : UnknownEnd) {}
    std::size_t Read(char* buffer, std::size_t capacity) override;
    std::uint64_t EndOffset() const override { return End; }

private:
    int Fd;
    std::string Path;
    std::int64_t Offset;
    std::uint64_t Remaining;
    std::uint64_t End;
};

class FdSink : public ByteSink {
public:
    FdSink(int fd, std::string path) : Fd(fd), Path(std::move(path)) {}
    void Write(const char* data, std::size_t size) override;

private:
    int Fd;
    std::string Path;
};

// Closes a descriptor when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : Fd(fd) {}
    ~FileHandle() { Reset(); }
    FileHandle(FileHandle&& other) noexcept : Fd(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            Fd = other.Release();
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return Fd; }
    int Release()
    {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
    void Reset();

private:
    int Fd;
};

// "path: reason" for the current errno.
std::string SystemErrorText(const std::string& what, const std::string& path, int error);

} // namespace talvor
