#include "FileReplacement.h"

#include "MapFileTypes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace talvor {

namespace {

constexpr int MaxLinkHops = 40; // as the kernel follows
constexpr long ProcFsMagic = 0x9fa0;
constexpr std::size_t RandomLength = 6;
const std::string TemporaryMark = ".tmp-";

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

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// A write past the file size limit then fails with EFBIG, which is
// reported, instead of the default SIGXFSZ, which kills the process
// and leaves its temporary file behind. A handler someone installed stays.
void IgnoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

// ".NAME.tmp-", with NAME cut so that the whole temporary name fits.
std::string TemporaryPrefix(int folder, const std::string& name)
{
    long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(nameMax) - 1 - TemporaryMark.size() - RandomLength;
    std::string prefix(".");
    prefix.append(name, 0, room);
    prefix += TemporaryMark;
    return prefix;
}

bool IsTemporaryName(const std::string& entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + RandomLength || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string RandomSuffix()
{
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    thread_local std::mt19937_64 random(std::random_device{}());
    std::string suffix;
    for (std::size_t i = 0; i < RandomLength; ++i)
        suffix += letters[random() % (sizeof letters - 1)];
    return suffix;
}

// Removes the temporaries of this target that no process holds a lock on:
// their save was killed. A save in progress, in this or any other process
// (another PID namespace included), holds its lock until it is done.
void RemoveStaleTemporaries(int readableFolder, const std::string& prefix)
{
    const int listing = ::openat(readableFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name, prefix))
            continue;
        FileHandle file(::openat(readableFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {}, now {};
        if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its save is still running
        // Still the same file under that name: remove it while holding the lock.
        if (::fstatat(readableFolder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == info.st_dev
            && now.st_ino == info.st_ino)
            ::unlinkat(readableFolder, name.c_str(), 0);
    }
    ::closedir(dir);
}

std::vector<std::string> AttributeNames(int fd)
{
    std::vector<std::string> names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return names;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return names;
        for (const char* p = list.data(); p < list.data() + got; p += std::strlen(p) + 1)
            names.emplace_back(p);
        return names;
    }
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

bool IsPrivilegedAttribute(const std::string& name)
{
    return name.rfind("security.", 0) == 0 || name.rfind("trusted.", 0) == 0;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, const std::string& verb) : UserPath(path), Verb(verb)
{
    if (path.empty())
        throw MapFileError("Cannot " + verb + ": no file name was given");
    IgnoreFileSizeSignal();

    // Follow the links one by one, so that a dangling one gives the name to
    // create and a loop or a link into /proc is seen.
    std::string folder = DirectoryOf(path);
    Name = BaseNameOf(path);
    Folder = FileHandle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (Folder.Get() < 0)
        FailWith(errno);
    for (int hop = 0;; ++hop) {
        if (Name.empty() || Name == "." || Name == "..")
            FailWith(EISDIR);
        struct stat info {};
        if (::fstatat(Folder.Get(), Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                FailWith(errno);
            break; // a new file
        }
        if (!S_ISLNK(info.st_mode)) {
            Target = info;
            break;
        }
        if (hop == MaxLinkHops)
            FailWith(ELOOP);
        struct statfs system {};
        if (::fstatfs(Folder.Get(), &system) == 0 && system.f_type == ProcFsMagic)
            Fail("it leads to an open file of a process (in /proc), not to a file that can be replaced; "
                 "nothing was written");
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = ::readlinkat(Folder.Get(), Name.c_str(), link.data(), link.size());
        if (length < 0)
            FailWith(errno);
        if (static_cast<std::size_t>(length) >= link.size())
            FailWith(ENAMETOOLONG);
        const std::string next(link.data(), static_cast<std::size_t>(length));
        const std::string nextFolder = DirectoryOf(next);
        FileHandle opened(::openat(next[0] == '/' ? AT_FDCWD : Folder.Get(), nextFolder.c_str(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (opened.Get() < 0)
            FailWith(errno);
        Folder = std::move(opened);
        Name = BaseNameOf(next);
    }
    if (Target) {
        if (!S_ISREG(Target->st_mode))
            Fail(std::string("it is ") + KindOf(Target->st_mode) + ", not a regular file; nothing was written");
        // As cp does: a file this process may not write is not replaced.
        if (::faccessat(Folder.Get(), Name.c_str(), W_OK, AT_EACCESS) != 0)
            FailWith(errno);
    }

    ReadableFolder = FileHandle(::openat(Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string prefix = TemporaryPrefix(Folder.Get(), Name);
    if (ReadableFolder.Get() >= 0)
        RemoveStaleTemporaries(ReadableFolder.Get(), prefix);

    // A replacement stays private until it is complete; a new file gets the
    // permissions a shell redirection would give it (umask, default ACL).
    const mode_t createMode = Target ? 0600 : 0666;
    for (int attempt = 0; Temporary.Get() < 0; ++attempt) {
        TemporaryName = prefix + RandomSuffix();
        FileHandle file(::openat(Folder.Get(), TemporaryName.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode));
        if (file.Get() < 0) {
            if (errno == EEXIST && attempt < 100)
                continue;
            FailWith(errno);
        }
        // Another save may be checking whether this file is stale: wait for
        // it, and start over if it removed the file meanwhile.
        while (::flock(file.Get(), LOCK_EX) != 0)
            if (errno != EINTR)
                FailWith(errno);
        struct stat info {};
        if (::fstat(file.Get(), &info) != 0)
            FailWith(errno);
        if (info.st_nlink > 0)
            Temporary = std::move(file);
    }
    if (Target) {
        try {
            KeepOwner();
        } catch (...) {
            ::unlinkat(Folder.Get(), TemporaryName.c_str(), 0); // no destructor runs for a failed constructor
            throw;
        }
    }
}

FileReplacement::~FileReplacement()
{
    if (!Renamed && Temporary.Get() >= 0)
        ::unlinkat(Folder.Get(), TemporaryName.c_str(), 0);
}

void FileReplacement::Fail(const std::string& what) const
{
    throw MapFileError("Cannot " + Verb + " \"" + UserPath + "\": " + what);
}

void FileReplacement::FailWith(int error) const
{
    throw MapFileError(SystemErrorText("Cannot " + Verb, UserPath, error));
}

bool FileReplacement::Replaces(const struct stat& info) const
{
    return Target && Target->st_dev == info.st_dev && Target->st_ino == info.st_ino;
}

// Checked before anything is written: a file is never silently handed over
// to whoever saved it.
void FileReplacement::KeepOwner()
{
    struct stat mine {};
    if (::fstat(Temporary.Get(), &mine) != 0)
        FailWith(errno);
    if (mine.st_uid == Target->st_uid && mine.st_gid == Target->st_gid)
        return;
    if (::fchown(Temporary.Get(), Target->st_uid, Target->st_gid) != 0) {
        const int error = errno;
        Fail("it belongs to user " + std::to_string(Target->st_uid) + " and group " + std::to_string(Target->st_gid)
             + ", and a new file written by this user cannot keep that owner and group (" + std::strerror(error)
             + "); nothing was changed");
    }
}

void FileReplacement::KeepExtendedAttributes()
{
    FileHandle old(::openat(Folder.Get(), Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (old.Get() < 0)
        return; // a file this process cannot read: its attributes cannot be read either
    const std::vector<std::string> names = AttributeNames(old.Get());
    std::vector<char> value;
    for (const std::string& name : names) {
        if (!AttributeValue(old.Get(), name, value))
            continue;
        if (::fsetxattr(Temporary.Get(), name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        const int error = errno;
        // Kept where the system keeps them: not on a file system without
        // them, and not the privileged ones a user may not set.
        if (error == ENOTSUP || error == EOPNOTSUPP
            || ((error == EPERM || error == EACCES) && IsPrivilegedAttribute(name)))
            continue;
        Fail("cannot keep its extended attribute \"" + name + "\" (" + std::strerror(error) + "); nothing was changed");
    }
    // What the new file got from its folder (a default ACL) but the old did not have.
    for (const std::string& name : AttributeNames(Temporary.Get()))
        if (std::find(names.begin(), names.end(), name) == names.end())
            ::fremovexattr(Temporary.Get(), name.c_str());
}

namespace {

// Whether holding the old file across the rename leaves the rename as it
// is. On local disk file systems it does; a network file system instead
// renames a replaced file that is still open out of the way first (NFS's
// ".nfs" files), which would leave a moment with no file under the name.
bool CanHoldReplacedFile(int folder)
{
    struct statfs system {};
    if (::fstatfs(folder, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0xF2F52010: // F2FS
        return true;
    default:
        return false;
    }
}

// Closes `file` on a thread of its own, or here if none can be started.
void ReleaseLater(FileHandle file) noexcept
{
    if (file.Get() < 0)
        return;
    try {
        std::thread([fd = file.Get()] { ::close(fd); }).detach();
        file.Release();
    } catch (...) {
        // no thread: `file` closes here
    }
}

} // namespace

void FileReplacement::Finish()
{
    if (Target) {
        KeepExtendedAttributes();
        // Last, as changing the owner clears set-user-ID and set-group-ID bits.
        if (::fchmod(Temporary.Get(), Target->st_mode & 07777) != 0)
            FailWith(errno);
    }
    if (::fsync(Temporary.Get()) != 0)
        throw MapFileError(SystemErrorText("Cannot write", UserPath, errno));
}

std::string FileReplacement::Replace()
{
    // Whatever came meanwhile, the rename replaces only a regular file: two
    // saves of the same file at once end with the one that finished last.
    auto requireRegularOrNothing = [this] {
        struct stat now {};
        if (::fstatat(Folder.Get(), Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
            Fail(std::string("it became ") + KindOf(now.st_mode) + " while being written; nothing was replaced");
    };
    requireRegularOrNothing();
    // The old file, held across the rename: the last name going makes the
    // system free its blocks, which takes up to a second for a large map on
    // a file system that discards them, and is better done after the save
    // has returned. O_PATH opens nothing (no device is touched).
    FileHandle oldFile;
    if (Target && Target->st_nlink == 1 && CanHoldReplacedFile(Folder.Get()))
        oldFile = FileHandle(::openat(Folder.Get(), Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    int renamed = ::renameat2(Folder.Get(), TemporaryName.c_str(), Folder.Get(), Name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST) {
        requireRegularOrNothing();
        renamed = ::renameat(Folder.Get(), TemporaryName.c_str(), Folder.Get(), Name.c_str());
    } else if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) { // a file system without it
        renamed = ::renameat(Folder.Get(), TemporaryName.c_str(), Folder.Get(), Name.c_str());
    }
    if (renamed != 0)
        throw MapFileError(SystemErrorText("Cannot replace", UserPath, errno));
    Renamed = true;
    // Make the rename itself durable; the file is complete either way.
    if (ReadableFolder.Get() >= 0)
        ::fsync(ReadableFolder.Get());
    Temporary.Reset(); // gives up the lock
    ReleaseLater(std::move(oldFile));
    if (Target && Target->st_nlink > 1) {
        const auto others = static_cast<unsigned long long>(Target->st_nlink - 1);
        return "\"" + UserPath + "\" had " + std::to_string(others + 1)
               + " names (hard links); it was replaced under this name only, and the other " + std::to_string(others)
               + (others == 1 ? " name keeps" : " names keep") + " the old contents";
    }
    return {};
}

} // namespace talvor
