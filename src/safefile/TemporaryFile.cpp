#include "safefile/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>

namespace talvor {

namespace {

const std::string TemporaryMark = ".tmp-";
constexpr std::size_t RandomDigits = 8;
constexpr std::size_t CheckDigits = 12;
constexpr std::size_t SuffixDigits = RandomDigits + CheckDigits;

// ".NAME.tmp-", with NAME cut so that the whole temporary name fits.
std::string TemporaryPrefix(int folder, const std::string& name)
{
    long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(nameMax) - 1 - TemporaryMark.size() - SuffixDigits;
    std::string prefix(".");
    prefix.append(name, 0, room);
    prefix += TemporaryMark;
    return prefix;
}

std::string Hex(std::uint64_t value, std::size_t digits)
{
    static const char hex[] = "0123456789abcdef";
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = hex[value & 15];
    return text;
}

// The 12 digits that tie a temporary's name to the file itself (FNV-1a):
// `name` is the NAME part of the temporary's own name, so that the name
// alone proves it, whichever file it was made for.
std::string CheckDigitsFor(const std::string& name, const std::string& random, ino_t inode)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (char c : name)
        add(static_cast<unsigned char>(c));
    add(0);
    for (char c : random)
        add(static_cast<unsigned char>(c));
    for (int shift = 0; shift < 64; shift += 8)
        add(static_cast<unsigned char>(static_cast<std::uint64_t>(inode) >> shift));
    return Hex(hash, CheckDigits);
}

std::string RandomDigitsText()
{
    thread_local std::mt19937_64 random(std::random_device{}());
    return Hex(random(), RandomDigits);
}

// The NAME in ".NAME.tmp-".
std::string NameIn(const std::string& prefix)
{
    return prefix.substr(1, prefix.size() - 1 - TemporaryMark.size());
}

// The name that proves the file `inode` a temporary made with `prefix`.
std::string ProvenName(const std::string& prefix, const std::string& random, ino_t inode)
{
    return prefix + random + CheckDigitsFor(NameIn(prefix), random, inode);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The ".NAME.tmp-" of `entry` when it has a temporary's form (that prefix
// and 20 hexadecimal digits), otherwise empty. Checks the name only.
std::string TemporaryPrefixOf(const std::string& entry)
{
    const std::size_t mark = TemporaryMark.size();
    if (entry.size() <= 1 + mark + SuffixDigits || entry[0] != '.')
        return {};
    const std::size_t prefixSize = entry.size() - SuffixDigits;
    if (entry.compare(prefixSize - mark, mark, TemporaryMark) != 0
        || !std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefixSize), entry.end(), IsHexDigit))
        return {};
    return entry.substr(0, prefixSize);
}

// True when `entry` is the name this program gave the file `inode`.
bool IsProvenName(const std::string& entry, const std::string& prefix, ino_t inode)
{
    return entry == ProvenName(prefix, entry.substr(prefix.size(), RandomDigits), inode);
}

// Where the file system has no locks (some network ones) the temporary goes
// unlocked: no save there removes a temporary, as none can tell a live one.
bool Lock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// A folder this user may not make a file in: the save replaces the old file
// with a new one, so the folder must be writable even where the file is.
[[noreturn]] void FailToCreate(int error, const std::string& folderPath, const FileFailure& failure)
{
    if (error == EACCES)
        failure.Fail("the folder \"" + folderPath
                     + "\" is not writable, so a new file cannot be made there (a save writes a new file and puts it "
                       "in the old one's place); nothing was written");
    failure.FailWith(error);
}

// Links the file `fd`, which has no name, into `folder` as `as`: through
// /proc, or where there is none by the handle itself, which needs a
// privilege. 0, or the system's error.
int LinkUnnamed(int fd, int folder, const std::string& as)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, as.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    return ::linkat(fd, "", folder, as.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Links the file `fd`, which has no name, in under its proven name, with
// other random digits while one is taken. The name, or empty and the
// system's error in `error`.
std::string LinkUnderProvenName(int folder, const std::string& prefix, int fd, int& error,
                                const FileFailure& failure)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        failure.FailWith(errno);
    for (int attempt = 0;; ++attempt) {
        std::string candidate = ProvenName(prefix, RandomDigitsText(), info.st_ino);
        error = LinkUnnamed(fd, folder, candidate);
        if (error == 0)
            return candidate;
        if (error != EEXIST || attempt == 100)
            return {};
    }
}

// Whether the file `fd` can be linked in later without a privilege: its
// /proc/self/fd entry leads to it.
bool LinkableThroughProc(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    struct stat through {}, own {};
    return ::stat(self.c_str(), &through) == 0 && ::fstat(fd, &own) == 0 && through.st_dev == own.st_dev
        && through.st_ino == own.st_ino;
}

// The temporary made without a name (O_TMPFILE), locked and prepared. It
// gets a name only once it is complete (LinkTemporary), so there is no
// moment at which it has a name but no lock, nor one at which a killed
// save leaves it behind. Without /proc, linking it then would need a
// privilege it may not have: it is linked in at once, as far as it can be.
// An invalid handle where the file system cannot make such files.
TemporaryFile CreateUnnamed(int folder, const std::string& folderPath, const std::string& prefix, mode_t mode,
                            const std::function<void(int)>& prepare, const FileFailure& failure)
{
    TemporaryFile temporary;
    FileHandle file(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (file.Get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return temporary;
        FailToCreate(errno, folderPath, failure);
    }
    temporary.Locked = Lock(file.Get());
    prepare(file.Get());
    if (!LinkableThroughProc(file.Get())) {
        int error = 0;
        temporary.Name = LinkUnderProvenName(folder, prefix, file.Get(), error, failure);
        if (temporary.Name.empty() && error == EEXIST)
            failure.FailWith(error);
        if (temporary.Name.empty())
            return TemporaryFile{}; // made the other way
    }
    temporary.File = std::move(file);
    return temporary;
}

// The same on file systems without unnamed files: made under a name that
// proves nothing, locked and prepared, then renamed to its proper name. A
// save killed in that moment leaves a file no save removes.
TemporaryFile CreateNamed(int folder, const std::string& folderPath, const std::string& prefix, mode_t mode,
                          const std::function<void(int)>& prepare, const FileFailure& failure)
{
    TemporaryFile temporary;
    std::string provisional;
    for (int attempt = 0; temporary.File.Get() < 0; ++attempt) {
        provisional = prefix + RandomDigitsText() + RandomDigitsText().substr(0, CheckDigits);
        temporary.File = FileHandle(::openat(folder, provisional.c_str(),
                                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (temporary.File.Get() < 0 && (errno != EEXIST || attempt == 100))
            FailToCreate(errno, folderPath, failure);
    }
    try {
        temporary.Locked = Lock(temporary.File.Get());
        prepare(temporary.File.Get());
        struct stat info {};
        if (::fstat(temporary.File.Get(), &info) != 0)
            failure.FailWith(errno);
        temporary.Name = ProvenName(prefix, RandomDigitsText(), info.st_ino);
        if (::renameat(folder, provisional.c_str(), folder, temporary.Name.c_str()) != 0)
            failure.FailWith(errno);
    } catch (...) {
        ::unlinkat(folder, provisional.c_str(), 0);
        throw;
    }
    return temporary;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

TemporaryFile CreateTemporary(int folder, const std::string& folderPath, const std::string& name, mode_t mode,
                              const std::function<void(int fd)>& prepare, const FileFailure& failure)
{
    const std::string prefix = TemporaryPrefix(folder, name);
    TemporaryFile temporary = CreateUnnamed(folder, folderPath, prefix, mode, prepare, failure);
    if (temporary.File.Get() >= 0)
        return temporary;
    return CreateNamed(folder, folderPath, prefix, mode, prepare, failure);
}

bool LinkTemporary(int folder, const std::string& name, TemporaryFile& temporary, const FileFailure& failure)
{
    const int fd = temporary.File.Get();
    int error = LinkUnnamed(fd, folder, name);
    if (error == 0)
        return true;
    if (error != EEXIST)
        failure.FailWith(error);
    temporary.Name = LinkUnderProvenName(folder, TemporaryPrefix(folder, name), fd, error, failure);
    if (temporary.Name.empty())
        failure.FailWith(error);
    return false;
}

void RemoveStaleTemporaries(int folder, const std::optional<struct stat>& replaced)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string found = entry->d_name;
        const std::string prefix = TemporaryPrefixOf(found);
        if (prefix.empty())
            continue;
        // Proven by its name before it is opened, so that nothing else (a
        // device, say) is ever opened.
        struct stat info {}, now {};
        if (::fstatat(folder, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || !IsProvenName(found, prefix, info.st_ino) || (replaced && SameFile(info, *replaced)))
            continue;
        FileHandle file(::openat(folder, found.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.Get() < 0 || ::fstat(file.Get(), &now) != 0 || !SameFile(now, info))
            continue;
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its save is still running, or this file system has no locks
        // Still the same file under that name: remove it while holding the lock.
        if (::fstatat(folder, found.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, info))
            ::unlinkat(folder, found.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace talvor
