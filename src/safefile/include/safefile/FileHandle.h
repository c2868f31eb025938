/*
 * Owns one file descriptor, with -1 for none, and passes it on by move, which leaves the source
 * empty.
 */
#pragma once

namespace talvor {

// Closes a descriptor when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : Fd(fd) {}
    ~FileHandle() { Reset(); }
    FileHandle(FileHandle&& other) noexcept : Fd(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        // Moving a handle onto itself must skip Reset(), or it would give up the descriptor it
        // should keep.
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
    int Fd = -1;
};

} // namespace talvor
