#include "safefile/FileReplacement.h"

#include "ExtendedAttributes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace talvor {

namespace {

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

FileFailure FailureFor(const std::string& path, const std::string& verb, const std::string& shown)
{
    if (path.empty())
        throw FileError("Cannot " + verb + ": no file name was given");
    return FileFailure(verb, path, shown);
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, const std::string& verb, const std::string& shown)
    : Failure(FailureFor(path, verb, shown)), Target(FindSaveTarget(Failure))
{
    IgnoreFileSizeSignal();
    RemoveStaleTemporaries();
    CreateTemporary();
}

FileReplacement::~FileReplacement()
{
    if (!Renamed && !Temporary.Name.empty())
        ::unlinkat(Target.Folder.Get(), Temporary.Name.c_str(), 0);
}

bool FileReplacement::Replaces(const struct stat& info) const
{
    return Target.Existing && Target.Existing->st_dev == info.st_dev && Target.Existing->st_ino == info.st_ino;
}

bool FileReplacement::SameTarget(const FileReplacement& other) const
{
    struct stat mine {}, theirs {};
    return Target.Name == other.Target.Name && ::fstat(Target.Folder.Get(), &mine) == 0
        && ::fstat(other.Target.Folder.Get(), &theirs) == 0 && mine.st_dev == theirs.st_dev
        && mine.st_ino == theirs.st_ino;
}

void FileReplacement::RemoveStaleTemporaries()
{
    ReadableFolder = FileHandle(::openat(Target.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (ReadableFolder.Get() >= 0)
        talvor::RemoveStaleTemporaries(ReadableFolder.Get(), Target.Existing);
}

void FileReplacement::CreateTemporary()
{
    // A replacement stays private until it is complete; a new file gets the
    // permissions a shell redirection would give it (umask, default ACL).
    const mode_t mode = Target.Existing ? 0600 : 0666;
    Temporary = talvor::CreateTemporary(Target.Folder.Get(), Target.FolderPath, Target.Name, mode,
                                        [this](int fd) { KeepOwner(fd); }, Failure);
}

// Checked before the temporary has a name: a file is never silently handed
// over to whoever saved it, and a refused save leaves nothing behind.
void FileReplacement::KeepOwner(int fd) const
{
    if (!Target.Existing)
        return;
    const struct stat& old = *Target.Existing;
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        FailWith(errno);
    if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid)
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int error = errno;
        Fail("it belongs to user " + std::to_string(old.st_uid) + " and group " + std::to_string(old.st_gid)
             + ", and a new file written by this user cannot keep that owner and group (" + std::strerror(error)
             + "); nothing was changed");
    }
}

void FileReplacement::KeepExtendedAttributes()
{
    for (std::string& note : CopyExtendedAttributes(Target.File.Get(), Temporary.File.Get(), Failure))
        Notes.push_back(std::move(note));
}

// Last, as changing the owner clears set-user-ID and set-group-ID bits.
void FileReplacement::KeepMode()
{
    if (::fchmod(Temporary.File.Get(), Target.Existing->st_mode & 07777) != 0)
        FailWith(errno);
}

void FileReplacement::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(Fd(), bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            FailWith(errno);
        if (wrote == 0)
            Fail("nothing was written");
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

void FileReplacement::Finish()
{
    if (Target.Existing) {
        KeepExtendedAttributes();
        KeepMode();
    }
    if (::fsync(Temporary.File.Get()) != 0) {
        const int error = errno;
        throw FileError(SystemErrorText("Cannot write", Failure.Shown(), error), Failure.Shown(), error);
    }
}

// Whatever came meanwhile, the rename replaces only a regular file: two
// saves of the same file at once end with the one that finished last.
void FileReplacement::RequireRegularOrNothing() const
{
    struct stat now {};
    if (::fstatat(Target.Folder.Get(), Target.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        Fail(std::string("it became ") + FileKind(now.st_mode) + " while being written; nothing was replaced");
}

std::string FileReplacement::HardLinkNote() const
{
    if (!Target.Existing || Target.Existing->st_nlink <= 1)
        return {};
    const auto others = static_cast<unsigned long long>(Target.Existing->st_nlink - 1);
    return "\"" + Failure.Shown() + "\" had " + std::to_string(others + 1)
           + " names (hard links); it was replaced under this name only, and the other " + std::to_string(others)
           + (others == 1 ? " name keeps" : " names keep") + " the old contents";
}

// False with errno set when the rename fails.
bool FileReplacement::PutInPlace()
{
    const int folder = Target.Folder.Get();
    const char* const name = Target.Name.c_str();
    if (Temporary.Name.empty()) {
        // Made without a name, it gets one only now that it is complete: the
        // target's own where nothing has that name, as the rename below.
        if (LinkTemporary(folder, Target.Name, Temporary, Failure))
            return true;
        RequireRegularOrNothing();
        return ::renameat(folder, Temporary.Name.c_str(), folder, name) == 0;
    }
    const char* const temporary = Temporary.Name.c_str();
    int renamed = ::renameat2(folder, temporary, folder, name, RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST) {
        RequireRegularOrNothing();
        renamed = ::renameat(folder, temporary, folder, name);
    } else if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) { // a file system without it
        renamed = ::renameat(folder, temporary, folder, name);
    }
    return renamed == 0;
}

std::vector<std::string> FileReplacement::Replace()
{
    RequireRegularOrNothing();
    // The old file is held across the rename: the last name going makes the
    // system free its blocks, which takes up to a second for a large map on
    // a file system that discards them, and is better done after the save
    // has returned. With other names the file outlives the rename anyway, so
    // only a file with one name has anything to let go later.
    FileHandle oldFile = std::move(Target.File);
    if (!(Target.Existing && Target.Existing->st_nlink == 1 && CanHoldReplacedFile(Target.Folder.Get())))
        oldFile.Reset();
    if (!PutInPlace()) {
        const int error = errno;
        throw FileError(SystemErrorText("Cannot replace", Failure.Shown(), error), Failure.Shown(), error);
    }
    Renamed = true;
    // Make the rename itself durable; the file is complete either way.
    if (ReadableFolder.Get() >= 0)
        ::fsync(ReadableFolder.Get());
    Temporary.File.Reset(); // gives up the lock
    ReleaseLater(std::move(oldFile));
    std::vector<std::string> notes = std::move(Notes);
    if (std::string note = HardLinkNote(); !note.empty())
        notes.push_back(std::move(note));
    return notes;
}

} // namespace talvor
