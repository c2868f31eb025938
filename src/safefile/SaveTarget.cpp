#include "safefile/SaveTarget.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace talvor {

namespace {

constexpr int MaxLinkHops = 40; // as the kernel follows
constexpr long ProcFsMagic = 0x9fa0;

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

// `folder` as a link's text names it from the folder `from`.
std::string FolderFrom(const std::string& from, const std::string& folder)
{
    if (folder[0] == '/')
        return folder;
    if (folder == ".")
        return from;
    return from + "/" + folder;
}

// The kernel's protected-symlink rule (fs.protected_symlinks), kept whatever
// that switch says: in a folder that everyone may write to and that has the
// sticky bit (as /tmp), a link is followed only when it belongs to this user
// or to the folder's owner. Anyone may put a link there, and a save that
// followed it would write wherever its maker pointed, with the saver's rights.
void RequireFollowableLink(int folder, const struct stat& link, const FileFailure& failure)
{
    struct stat info {};
    if (::fstat(folder, &info) != 0)
        failure.FailWith(errno);
    if ((info.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return;
    if (link.st_uid == ::geteuid() || link.st_uid == info.st_uid)
        return;
    failure.Fail("it is a symbolic link of user " + std::to_string(link.st_uid)
                 + " in a folder that everyone may write to and that has the sticky bit (as /tmp); such a link is "
                   "followed only when it belongs to this user or to the folder's owner, so nothing was written");
}

} // namespace

const char* FileKind(mode_t mode)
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
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a regular file";
}

SaveTarget FindSaveTarget(const FileFailure& failure)
{
    const std::string& path = failure.Path();
    // Through folder handles a longer path could be written, but no program
    // could open it again by that path.
    if (path.size() >= PATH_MAX)
        failure.FailWith(ENAMETOOLONG);
    SaveTarget target;
    target.FolderPath = DirectoryOf(path);
    target.Name = BaseNameOf(path);
    target.Folder = FileHandle(::open(target.FolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (target.Folder.Get() < 0)
        failure.FailWith(errno);
    for (int hop = 0;; ++hop) {
        if (target.Name.empty() || target.Name == "." || target.Name == "..")
            failure.FailWith(EISDIR);
        // O_PATH opens nothing: no device or FIFO is touched, and what is
        // checked below is the very file that will be replaced.
        FileHandle file(::openat(target.Folder.Get(), target.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (file.Get() < 0) {
            if (errno != ENOENT)
                failure.FailWith(errno);
            break; // a new file
        }
        struct stat info {};
        if (::fstat(file.Get(), &info) != 0)
            failure.FailWith(errno);
        if (!S_ISLNK(info.st_mode)) {
            target.File = std::move(file);
            target.Existing = info;
            break;
        }
        if (hop == MaxLinkHops)
            failure.FailWith(ELOOP);
        struct statfs system {};
        if (::fstatfs(target.Folder.Get(), &system) == 0 && system.f_type == ProcFsMagic)
            failure.Fail("it leads to an open file of a process (in /proc), not to a file that can be replaced; "
                         "nothing was written");
        RequireFollowableLink(target.Folder.Get(), info, failure);
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = ::readlinkat(file.Get(), "", link.data(), link.size());
        if (length < 0)
            failure.FailWith(errno);
        if (length == 0)
            failure.FailWith(ENOENT);
        if (static_cast<std::size_t>(length) >= link.size())
            failure.FailWith(ENAMETOOLONG);
        const std::string next(link.data(), static_cast<std::size_t>(length));
        const std::string nextFolder = DirectoryOf(next);
        FileHandle opened(::openat(next[0] == '/' ? AT_FDCWD : target.Folder.Get(), nextFolder.c_str(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (opened.Get() < 0)
            failure.FailWith(errno);
        target.Folder = std::move(opened);
        target.FolderPath = FolderFrom(target.FolderPath, nextFolder);
        target.Name = BaseNameOf(next);
    }
    if (target.Existing) {
        if (!S_ISREG(target.Existing->st_mode))
            failure.Fail(std::string("it is ") + FileKind(target.Existing->st_mode)
                             + ", not a regular file; nothing was written",
                         S_ISDIR(target.Existing->st_mode) ? EISDIR : 0); // a folder's number, as open gives it
        // As cp does: a file this process may not write is not replaced.
        if (::faccessat(target.Folder.Get(), target.Name.c_str(), W_OK, AT_EACCESS) != 0)
            failure.FailWith(errno);
    }
    return target;
}

} // namespace talvor
