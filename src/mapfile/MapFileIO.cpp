#include "MapFileIO.h"

#include "ByteIO.h"
#include "MapReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace talvor {

namespace {

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string ResolveSaveTarget(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

// Temporary files are named ".<target>.tmp-<pid>-XXXXXX" beside the target.
std::string TemporaryPrefix(const std::string& target)
{
    std::string prefix(".");
    prefix += BaseNameOf(target);
    prefix += ".tmp-";
    return prefix;
}

// Removes the temporary files that saves of the same target left behind
// when their process was killed. A file whose process still runs (a save in
// progress, or a process that reused the number) is left alone.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = DirectoryOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '-' || std::strlen(end) != 7)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Removes the temporary file unless the save went through.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : Path(std::move(path)) {}
    ~TemporaryFile() { if (!Kept) ::unlink(Path.c_str()); }
    void Keep() { Kept = true; }
    const std::string& Name() const { return Path; }

private:
    std::string Path;
    bool Kept = false;
};

} // namespace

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

MapReadResult LoadMapFromPath(const std::string& path, ProgressSink* progress)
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
    try {
        MapReadResult result = ReadMapFileFd(file.Get(), path, static_cast<std::uint64_t>(info.st_size), progress);
        // A cancel that came after the last report still counts.
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (progress && !progress->Report(size, size))
            throw OperationCancelled();
        return result;
    } catch (const NotEnoughMemory& error) {
        throw MapFileError("Cannot load \"" + path + "\": " + error.what());
    } catch (const MapFileError& error) {
        if (error.ByteOffset == MapFileError::NoOffset)
            throw;
        const std::string where = DescribeFilePosition(path, error.ByteOffset);
        throw MapFileError("Cannot load \"" + path + "\"" + (where.empty() ? "" : ", " + where) + ": " + error.what(),
                           error.ByteOffset);
    }
}

void SaveMapToPath(const std::string& path, const MapFileView& map, ProgressSink* progress)
{
    if (path.empty())
        throw MapFileError("Cannot save: no file name was given");
    const std::string target = ResolveSaveTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw MapFileError("Cannot save \"" + path + "\": it is a folder");
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();

    RemoveStaleTemporaries(target);
    std::string pattern = DirectoryOf(target) + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileHandle file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.Get() < 0)
        throw MapFileError(SystemErrorText("Cannot save", path, errno));
    TemporaryFile temporary(name.data());

    auto fail = [&](const char* what) {
        throw MapFileError(SystemErrorText(what, path, errno));
    };
    FdSink sink(file.Get(), path);
    WriteMapFile(sink, map, progress);
    if (::fchmod(file.Get(), mode) != 0)
        fail("Cannot set the permissions of");
    if (::fsync(file.Get()) != 0)
        fail("Cannot write");
    if (::close(file.Release()) != 0)
        fail("Cannot write");
    if (progress && !progress->Report(1, 1))
        throw OperationCancelled();
    if (::rename(temporary.Name().c_str(), target.c_str()) != 0)
        fail("Cannot replace");
    temporary.Keep();
    // Make the rename itself durable; the file is complete either way.
    FileHandle directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        ::fsync(directory.Get());
}

} // namespace talvor
