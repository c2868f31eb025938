// What a save or a render may write to: only the regular file it was asked
// to write, keeping its owner, group, permissions and extended attributes;
// every other kind of target is refused and left exactly as it was.
#include "support/MapTestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace talvor;
using namespace talvor::test;

namespace {

// The non-root users of the tests: the owner of the other user's files,
// and a member of their group.
constexpr uid_t OwnerUid = 1001;
constexpr uid_t MemberUid = 1002;
constexpr gid_t SharedGid = 2000;

bool IsRoot() { return ::geteuid() == 0; }

struct stat Lstat(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        info.st_mode = 0; // gone
    return info;
}

const char* TypeName(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return "regular file";
    case S_IFDIR: return "folder";
    case S_IFLNK: return "symbolic link";
    case S_IFCHR: return "character device";
    case S_IFBLK: return "block device";
    case S_IFIFO: return "FIFO";
    case S_IFSOCK: return "socket";
    default: return "nothing";
    }
}

void MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Who saves: the user running the test, or (as root) one of the others.
enum class Saver { Tester, Owner, GroupMember };
enum class After { NewContents, OldContents, SameNode };

// One target: how it is made, who saves onto it, and what must hold after.
struct TargetCase {
    std::string Name {};
    Saver By = Saver::Tester;
    bool NeedsRoot = false; // to make the target (a device, another user's file or link)
    std::function<void(const std::string& path)> Make {}; // makes FOLDER/target
    int Status = 0;
    std::string Message {};     // expected in stderr
    mode_t PathType = S_IFREG;  // lstat of the path given, afterwards
    std::string Checked = "target"; // the file whose state is checked, when it is elsewhere
    mode_t CheckedType = S_IFREG;   // 0: it must not exist
    std::optional<uid_t> Uid {}; // the tester's when not given
    std::optional<gid_t> Gid {};
    mode_t Mode = 0644;
    nlink_t Links = 1;
    After Contents = After::NewContents;
};

const std::string OldContents = "old contents\r\n";

void MakeOld(const std::string& path, mode_t mode, uid_t uid = 0, gid_t gid = 0)
{
    WriteFile(path, OldContents);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (uid || gid) {
        ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    }
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A symbolic link at `path` to `to`, owned by `uid`.
void MakeLink(const std::string& path, const std::string& to, uid_t uid)
{
    ASSERT_EQ(::symlink(to.c_str(), path.c_str()), 0);
    ASSERT_EQ(::lchown(path.c_str(), uid, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
}

// A folder that everyone may write to and that has the sticky bit, as /tmp.
void MakeSticky(const std::string& path) { ASSERT_EQ(::chmod(FolderOf(path).c_str(), 01777), 0); }

std::vector<TargetCase> SaveTargetCases()
{
    const uid_t me = ::geteuid();
    return {
        {.Name = "regular file", .Make = [](const std::string& p) { MakeOld(p, 0640); }, .Mode = 0640},
        {.Name = "character device", .NeedsRoot = true, .Make = [](const std::string& p) {
             ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         }, .Status = 2, .Message = "it is a character device, not a regular file", .PathType = S_IFCHR,
         .CheckedType = S_IFCHR, .Mode = 0666, .Contents = After::SameNode},
        {.Name = "FIFO", .Make = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, .Status = 2,
         .Message = "it is a FIFO", .PathType = S_IFIFO, .CheckedType = S_IFIFO, .Contents = After::SameNode},
        {.Name = "socket", .Make = [](const std::string& p) { MakeSocket(p); }, .Status = 2, .Message = "it is a socket",
         .PathType = S_IFSOCK, .CheckedType = S_IFSOCK, .Mode = 0, .Contents = After::SameNode},
        {.Name = "link to standard output", .Make = [](const std::string& p) {
             ASSERT_EQ(::symlink("/proc/self/fd/1", p.c_str()), 0);
         }, .Status = 2, .Message = "leads to an open file of a process", .PathType = S_IFLNK, .CheckedType = S_IFLNK,
         .Mode = 0777, .Contents = After::SameNode},
        {.Name = "folder", .Make = [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, .Status = 2,
         .Message = "it is a folder", .PathType = S_IFDIR, .CheckedType = S_IFDIR, .Mode = 0755, .Links = 2,
         .Contents = After::SameNode},
        {.Name = "dangling link", .Make = [](const std::string& p) { ASSERT_EQ(::symlink("made.tlv", p.c_str()), 0); },
         .PathType = S_IFLNK, .Checked = "made.tlv"},
        {.Name = "link to a regular file", .Make = [](const std::string& p) {
             MakeOld(p + ".real", 0600);
             ASSERT_EQ(::symlink("target.real", p.c_str()), 0);
         }, .PathType = S_IFLNK, .Checked = "target.real", .Mode = 0600},
        {.Name = "link loop", .Make = [](const std::string& p) {
             ASSERT_EQ(::symlink("loop", p.c_str()), 0);
             ASSERT_EQ(::symlink("target", (FolderOf(p) + "/loop").c_str()), 0);
         }, .Status = 2, .Message = "Too many levels of symbolic links", .PathType = S_IFLNK, .Checked = "loop",
         .CheckedType = S_IFLNK, .Mode = 0777, .Contents = After::SameNode},
        // Replaced under the name given only, and the save says so.
        {.Name = "hard link", .Make = [](const std::string& p) {
             MakeOld(p, 0644);
             ASSERT_EQ(::link(p.c_str(), (p + ".other").c_str()), 0);
         }, .Message = "had 2 names (hard links); it was replaced under this name only"},
        {.Name = "the other name of a hard link", .Make = [](const std::string& p) {
             MakeOld(p + ".other", 0644);
             ASSERT_EQ(::link((p + ".other").c_str(), p.c_str()), 0);
         }, .Checked = "target.other", .Contents = After::OldContents},
        {.Name = "read-only file of a non-root user", .By = Saver::Owner, .NeedsRoot = true,
         .Make = [](const std::string& p) { MakeOld(p, 0444, OwnerUid, SharedGid); }, .Status = 2,
         .Message = "Permission denied", .Uid = OwnerUid, .Gid = SharedGid, .Mode = 0444, .Contents = After::SameNode},
        // cp would write the file in place; a save needs a new file beside it.
        {.Name = "own file in a folder that is not writable", .By = Saver::Owner, .NeedsRoot = true,
         .Make = [](const std::string& p) {
             MakeOld(p, 0644, OwnerUid, SharedGid);
             ASSERT_EQ(::chmod(FolderOf(p).c_str(), 0555), 0);
         }, .Status = 2, .Message = "\" is not writable, so a new file cannot be made there", .Uid = OwnerUid,
         .Gid = SharedGid, .Contents = After::SameNode},
        {.Name = "another user's file saved by root", .NeedsRoot = true,
         .Make = [](const std::string& p) { MakeOld(p, 0640, OwnerUid, SharedGid); }, .Uid = OwnerUid,
         .Gid = SharedGid, .Mode = 0640},
        {.Name = "another user's file saved by a member of its group", .By = Saver::GroupMember, .NeedsRoot = true,
         .Make = [](const std::string& p) { MakeOld(p, 0660, OwnerUid, SharedGid); }, .Status = 2,
         .Message = "belongs to user 1001 and group 2000, and a new file written by this user cannot keep that owner",
         .Uid = OwnerUid, .Gid = SharedGid, .Mode = 0660, .Contents = After::SameNode},
        // In a folder like /tmp anyone may leave a link where a save will
        // go: it is followed only where the kernel's protected-symlink rule
        // would follow it, whatever the system's switch for that rule says.
        {.Name = "another user's link in a sticky folder, to the saver's file", .NeedsRoot = true,
         .Make = [](const std::string& p) {
             MakeSticky(p);
             MakeOld(FolderOf(p) + "/mine", 0600);
             MakeLink(p, "mine", OwnerUid);
         }, .Status = 2, .Message = "such a link is followed only when it belongs to this user or to the folder's owner",
         .PathType = S_IFLNK, .Checked = "mine", .Mode = 0600, .Contents = After::SameNode},
        {.Name = "another user's dangling link in a sticky folder", .NeedsRoot = true,
         .Make = [](const std::string& p) {
             MakeSticky(p);
             MakeLink(p, "planted", OwnerUid);
         }, .Status = 2, .Message = "it is a symbolic link of user 1001 in a folder that everyone may write to",
         .PathType = S_IFLNK, .Checked = "planted", .CheckedType = 0, .Contents = After::SameNode},
        {.Name = "the saver's own link in a sticky folder", .Make = [me](const std::string& p) {
             MakeSticky(p);
             MakeOld(FolderOf(p) + "/mine", 0600);
             MakeLink(p, "mine", me);
         }, .PathType = S_IFLNK, .Checked = "mine", .Mode = 0600},
        {.Name = "the folder owner's link in a sticky folder", .NeedsRoot = true, .Make = [](const std::string& p) {
             MakeSticky(p);
             ASSERT_EQ(::chown(FolderOf(p).c_str(), OwnerUid, SharedGid), 0);
             MakeOld(FolderOf(p) + "/mine", 0600);
             MakeLink(p, "mine", OwnerUid);
         }, .PathType = S_IFLNK, .Checked = "mine", .Mode = 0600},
        {.Name = "another user's link in a sticky folder, saved by a third user", .By = Saver::GroupMember,
         .NeedsRoot = true, .Make = [](const std::string& p) {
             MakeSticky(p);
             MakeOld(FolderOf(p) + "/theirs", 0666, MemberUid, MemberUid);
             MakeLink(p, "theirs", OwnerUid);
         }, .Status = 2, .Message = "such a link is followed only when it belongs to this user or to the folder's owner",
         .PathType = S_IFLNK, .Checked = "theirs", .Uid = MemberUid, .Gid = MemberUid, .Mode = 0666,
         .Contents = After::SameNode},
    };
}

// Runs `command` (copy or render) onto every target and checks exit
// status, file type, owner, group, mode, link count and contents.
void RunTargetTable(const std::string& command, std::vector<TargetCase> cases,
                    const std::function<bool(const std::string&)>& isNew)
{
    std::vector<std::string> skipped;
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if ((c.NeedsRoot || c.By != Saver::Tester) && !IsRoot()) {
            // Without root the test can make neither devices nor files of
            // other users, nor run as another user.
            skipped.push_back(c.Name + ": needs root to make the target or to run as another user");
            continue;
        }
        TempFolder folder;
        ASSERT_EQ(::chmod(folder.Path.c_str(), 0777), 0); // writable for the non-root savers
        const std::string map = folder.File("map.tlv"), target = folder.File("target");
        ASSERT_EQ(RunTool({"new", "12", "8", map}).Status, 0);
        c.Make(target);
        const std::string checked = folder.File(c.Checked);
        const struct stat before = Lstat(checked);
        const std::string oldBytes = S_ISREG(before.st_mode) ? ReadFile(checked) : "";

        RunOptions options;
        options.TimeoutSeconds = 20; // a FIFO must not make it wait
        if (c.By == Saver::Owner)
            options.User = RunAs{OwnerUid, SharedGid, {SharedGid}};
        if (c.By == Saver::GroupMember)
            options.User = RunAs{MemberUid, MemberUid, {SharedGid}};
        const ToolRun run = RunTool({command, map, target}, options);

        EXPECT_EQ(run.Signal, 0) << "killed (a FIFO waited for a reader?)";
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        if (!c.Message.empty()) {
            EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        }
        if (c.Status != 0) {
            EXPECT_NE(run.Err.find(target), std::string::npos) << "the message names the path: " << run.Err;
        }
        EXPECT_STREQ(TypeName(Lstat(target).st_mode), TypeName(c.PathType));
        const struct stat after = Lstat(checked);
        EXPECT_STREQ(TypeName(after.st_mode), TypeName(c.CheckedType));
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
        if (c.CheckedType == 0)
            continue; // nothing was made, and nothing else to check
        EXPECT_EQ(after.st_uid, c.Uid.value_or(::geteuid()));
        EXPECT_EQ(after.st_gid, c.Gid.value_or(::getegid()));
        if (!S_ISSOCK(c.CheckedType)) { // a socket's mode comes from the umask
            EXPECT_EQ(after.st_mode & 07777, c.Mode) << std::oct << (after.st_mode & 07777);
        }
        EXPECT_EQ(after.st_nlink, c.Links);
        switch (c.Contents) {
        case After::NewContents:
            EXPECT_TRUE(isNew(ReadFile(checked))) << "not the new file";
            break;
        case After::OldContents:
            EXPECT_TRUE(ReadFile(checked) == OldContents) << "the old file was changed";
            break;
        case After::SameNode:
            EXPECT_EQ(after.st_ino, before.st_ino) << "the node was replaced";
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            if (S_ISREG(before.st_mode)) {
                EXPECT_TRUE(ReadFile(checked) == oldBytes) << "the old file was changed";
            }
            break;
        }
    }
    for (const std::string& reason : skipped)
        std::printf("skipped row: %s\n", reason.c_str());
}

} // namespace

TEST(SaveTargets, OnlyRegularFilesAreReplacedAndKeepTheirOwnerAndMode)
{
    RunTargetTable("copy", SaveTargetCases(), [](const std::string& bytes) {
        return bytes.rfind("Name\r\n12\r\n8\r\n", 0) == 0;
    });
}

TEST(RenderTargets, OnlyRegularFilesAreReplacedAndNeverTheMapItself)
{
    std::vector<TargetCase> cases = SaveTargetCases();
    // The image would replace the map it is drawn from.
    cases.push_back({.Name = "the map being rendered",
                     .Make = [](const std::string& p) { ASSERT_EQ(::symlink("map.tlv", p.c_str()), 0); },
                     .Status = 2, .Message = "it is the map being rendered", .PathType = S_IFLNK, .Checked = "map.tlv",
                     .Contents = After::SameNode});
    RunTargetTable("render", cases, [](const std::string& bytes) {
        return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
    });
}

// Extended attributes and the access ACL come along with the new file.
TEST(SaveTargets, ExtendedAttributesAndAclAreKept)
{
    TempFolder folder;
    const std::string map = folder.File("map.tlv"), target = folder.File("target.tlv");
    ASSERT_EQ(RunTool({"new", "5", "5", map}).Status, 0);
    MakeOld(target, 0640);
    if (::setxattr(target.c_str(), "user.talvor.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes: " << std::strerror(errno);
    // user::rw-, user 1234: r--, group::r--, mask::r--, other::---
    struct AclEntry {
        std::uint16_t Tag, Perm;
        std::uint32_t Id;
    };
    const std::uint32_t version = 2;
    const AclEntry entries[] = {{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    const bool hasAcl = ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    const ToolRun run = RunTool({"copy", map, target});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(target), ReadFile(map));
    char value[64] = {};
    EXPECT_EQ(::getxattr(target.c_str(), "user.talvor.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    if (hasAcl) {
        std::string got(acl.size() + 64, '\0');
        const ssize_t size = ::getxattr(target.c_str(), "system.posix_acl_access", got.data(), got.size());
        ASSERT_GT(size, 0) << "the ACL was lost";
        EXPECT_EQ(got.substr(0, static_cast<std::size_t>(size)), acl);
    } else {
        std::printf("skipped: this file system keeps no ACLs\n");
    }
    EXPECT_EQ(Lstat(target).st_mode & 07777, 0640u);
}

// A file its owner may write but not read (mode 0200): its attributes cannot
// be read, so the new file cannot have them, and the save says which.
TEST(SaveTargets, AttributesThatCannotBeReadAreNamedInAWarning)
{
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path.c_str(), 0777), 0);
    const std::string map = folder.File("map.tlv"), target = folder.File("target.tlv");
    ASSERT_EQ(RunTool({"new", "5", "5", map}).Status, 0);
    MakeOld(target, 0600);
    if (::setxattr(target.c_str(), "user.talvor.note", "lost", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes: " << std::strerror(errno);
    ASSERT_EQ(::chmod(target.c_str(), 0200), 0);
    RunOptions options;
    if (IsRoot()) { // root reads any file: the save runs as the file's owner
        ASSERT_EQ(::chown(target.c_str(), OwnerUid, SharedGid), 0);
        options.User = RunAs{OwnerUid, SharedGid, {SharedGid}};
    }
    const ToolRun run = RunTool({"copy", map, target}, options);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("tlvtool: warning: \"" + target
                           + "\" was saved without its extended attribute \"user.talvor.note\" (it cannot be read: "
                             "Permission denied)"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(Lstat(target).st_mode & 07777, 0200u);
    ::chmod(target.c_str(), 0600);
    EXPECT_EQ(ReadFile(target), ReadFile(map));
}

// Names up to the system's limit of 255 bytes, and paths up to its limit
// of 4096, work for saving, loading and rendering: the temporary file's
// name is shortened to fit, and it is made relative to the folder.
TEST(SaveTargets, LongestNamesAndPathsWork)
{
    TempFolder folder;
    const std::string map = folder.File("map.tlv");
    ASSERT_EQ(RunTool({"new", "5", "5", map}).Status, 0);
    for (std::size_t length : {240u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string target = folder.File(std::string(length - 4, 'n') + ".tlv");
        ToolRun run = RunTool({"copy", map, target});
        EXPECT_EQ(run.Status, 0) << run.Err;
        run = RunTool({"copy", map, target}); // over the existing file too
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(ReadFile(target), ReadFile(map));
    }
    // A path of 4090 bytes: folders of 200 bytes, then a name to fill it up.
    std::string path = folder.Path;
    while (path.size() + 201 + 50 < 4090) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << std::strerror(errno);
    }
    const std::string inner = path;
    path += "/" + std::string(4090 - path.size() - 1 - 4, 'f') + ".tlv";
    ASSERT_EQ(path.size(), 4090u);
    for (int i = 0; i < 2; ++i) {
        const ToolRun run = RunTool({"copy", map, path});
        EXPECT_EQ(run.Status, 0) << run.Err;
    }
    EXPECT_EQ(RunTool({"check", path}).Status, 0);
    const std::string image = path.substr(0, path.size() - 4) + ".png";
    EXPECT_EQ(RunTool({"render", path, image}).Status, 0);
    // 4095 bytes is the longest path the system opens; one more could be
    // written through the folder, but nothing could open it again.
    const std::string longest = inner + "/" + std::string(4095 - inner.size() - 1, 'g');
    EXPECT_EQ(RunTool({"copy", map, longest}).Status, 0);
    EXPECT_EQ(RunTool({"check", longest}).Status, 0);
    for (const std::string command : {"copy", "render"}) {
        SCOPED_TRACE(command);
        const ToolRun run = RunTool({command, map, longest + "h"});
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find("File name too long"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(longest + "h"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(FolderEntries(inner).size(), 3u) << "nothing was made for the refused path";
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}

// A write past the file size limit (ulimit -f) is an error with the path,
// not a kill by SIGXFSZ that leaves the temporary file behind.
TEST(SaveTargets, FileSizeLimitIsReportedNotFatal)
{
    TempFolder folder;
    const std::string big = folder.File("big.tlv"), target = folder.File("target.tlv");
    MapFileContents map;
    map.Name = "Big";
    map.Tiles = RandomStorableGrid(400, 400, 4); // about 4 MB
    WriteFile(big, WriteToString(map));
    WriteFile(target, OldContents);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"copy", big, target}, std::vector<std::string>{"render", big, target, "--cell", "10"}}) {
        SCOPED_TRACE(args[0]);
        RunOptions options;
        options.Limits = {{RLIMIT_FSIZE, 64u << 10}};
        const ToolRun run = RunTool(args, options);
        EXPECT_EQ(run.Signal, 0);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find("File too large"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(target), std::string::npos) << run.Err;
        EXPECT_TRUE(ReadFile(target) == OldContents) << "the old file was changed";
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }
}

namespace {

// Holds a save inside its progress reports until told to go on.
class PausedSave : public ProgressSink {
public:
    bool Report(std::uint64_t, std::uint64_t) override
    {
        std::unique_lock lock(Mutex);
        Started = true;
        Changed.notify_all();
        Changed.wait(lock, [this] { return Resume; });
        return true;
    }
    void WaitUntilStarted()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Started; });
    }
    void Continue()
    {
        std::lock_guard lock(Mutex);
        Resume = true;
        Changed.notify_all();
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Started = false;
    bool Resume = false;
};

// A file system without files that have no name (O_TMPFILE), as FAT or
// some network ones: there a save's temporary has a name while it is written.
const FailingCall NoUnnamedFiles = {.Number = SYS_openat, .Error = EOPNOTSUPP, .FlagsArgument = 2,
                                    .Flags = O_TMPFILE & ~O_DIRECTORY};

// A save that dies part way, as a killed one does, where its temporary file
// has a name (NoUnnamedFiles, and `failing` besides; ToolRun.h): that file
// stays behind, unlocked.
void LeaveTemporaryBehind(const std::string& target, std::vector<FailingCall> failing = {})
{
    failing.push_back(NoUnnamedFiles);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!MakeCallsFail(failing))
            ::_exit(2);
        struct Die : ProgressSink {
            bool Report(std::uint64_t, std::uint64_t) override { ::_exit(0); }
        } die;
        MapFileContents map;
        map.Tiles = TileGrid::CreateReset(30, 30);
        SaveMapToPath(target, MapFileView{map.Name, map.Textures, false, map.Tiles}, &die);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not die part way";
}

} // namespace

// A save in progress holds a lock on its temporary file; a second save of
// the same target, even from another PID namespace (where the first save's
// process number means nothing), leaves that file alone. A temporary no
// one holds is left over from a killed save and is removed; files that
// merely look like temporaries, to a person or by their name's form, stay.
// The first save runs as on a file system without unnamed files, where its
// temporary has a name all the while.
TEST(StaleTemporaries, OnlyTheProgramsOwnUnlockedTemporariesAreRemoved)
{
    TempFolder folder;
    const std::string target = folder.File("map.tlv"), source = folder.File("source.tlv");
    ASSERT_EQ(RunTool({"new", "20", "20", source}).Status, 0);
    WriteFile(target, OldContents);
    LeaveTemporaryBehind(target);
    const std::vector<std::string> leftovers = TemporaryFiles(folder);
    ASSERT_EQ(leftovers.size(), 1u);
    // A person's files: a note, the form of an older program's temporaries,
    // and 20 hexadecimal digits that do not check.
    const std::vector<std::string> kept = {".map.tlv.tmp-notes1", ".map.tlv.tmp-Ab12Cd",
                                           ".map.tlv.tmp-0123456789abcdef0123",
                                           leftovers[0].substr(0, leftovers[0].size() - 1)
                                               + (leftovers[0].back() == '0' ? "1" : "0")};
    for (const std::string& name : kept)
        WriteFile(folder.File(name), "notes");

    MapFileContents map;
    map.Name = "First";
    map.Tiles = TileGrid::CreateReset(30, 30);
    PausedSave pause;
    std::exception_ptr failure;
    std::thread first([&] {
        try {
            if (!MakeCallsFail({NoUnnamedFiles})) // for this thread only
                throw std::runtime_error("the system cannot make calls fail (seccomp)");
            SaveMapToPath(target, MapFileView{map.Name, map.Textures, false, map.Tiles}, &pause);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    pause.WaitUntilStarted();
    // The killed save's file is gone; the running save's own is there.
    std::vector<std::string> now = TemporaryFiles(folder);
    EXPECT_EQ(now.size(), kept.size() + 1);
    EXPECT_EQ(std::count(now.begin(), now.end(), leftovers[0]), 0) << "the killed save's file is still there";

    // The second save, in a PID namespace of its own when the system allows.
    std::vector<std::string> second = {TLVTOOL_PATH, "copy", source, target};
    const bool namespaced = IsRoot() && RunProgram({"/usr/bin/unshare", "--pid", "--fork", "/bin/true"}).Status == 0;
    if (namespaced)
        second.insert(second.begin(), {"/usr/bin/unshare", "--pid", "--fork"});
    else
        std::printf("the second save runs in this PID namespace (unshare --pid needs root)\n");
    const ToolRun run = RunProgram(second);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(target), ReadFile(source));
    EXPECT_EQ(TemporaryFiles(folder).size(), kept.size() + 1) << "the live save's temporary file must stay";

    pause.Continue();
    first.join();
    EXPECT_FALSE(failure) << "the first save failed";
    EXPECT_EQ(LoadMapFromPath(target).Map.Name, "First");
    now = TemporaryFiles(folder);
    std::sort(now.begin(), now.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
    for (const std::string& name : kept)
        EXPECT_EQ(ReadFile(folder.File(name)), "notes");
}

namespace {

// Leaves a killed save's temporary of `name` in `folder` (LeaveTemporaryBehind)
// and returns that temporary's name.
std::string LeftoverOf(const TempFolder& folder, const std::string& name)
{
    const std::vector<std::string> before = TemporaryFiles(folder);
    LeaveTemporaryBehind(folder.File(name));
    for (const std::string& entry : TemporaryFiles(folder))
        if (std::find(before.begin(), before.end(), entry) == before.end())
            return entry;
    ADD_FAILURE() << "no temporary of " << name << " was left";
    return "missing";
}

} // namespace

// Any save into a folder removes the temporaries that killed saves of other
// files there left (git's merge driver writes to a new name every run, so a
// save of the same name never comes), by the same proof: the name checks,
// no process holds it, it is a regular file. A file saved to under such a
// name is replaced, not removed.
TEST(StaleTemporaries, KilledSavesOfOtherFilesInTheFolderAreRemoved)
{
    TempFolder folder;
    std::vector<int> locks;
    auto WriteNote = [&](const std::string& name) {
        WriteFile(folder.File(name), "notes");
        return name;
    };
    struct Case {
        std::string Name;
        std::function<std::string()> Make; // returns the file's name
        bool Removed;
    };
    const std::vector<Case> cases = {
        {"a killed save's of another file", [&] { return LeftoverOf(folder, "other.tlv"); }, true},
        {"a killed save's of a name cut to fit", [&] { return LeftoverOf(folder, std::string(250, 'n') + ".tlv"); },
         true},
        {"a killed save's of a name like git's", [&] { return LeftoverOf(folder, ".merge_file_AbC123"); }, true},
        {"one a running save holds (locked)",
         [&] {
             const std::string name = LeftoverOf(folder, "running.tlv");
             const int fd = ::open(folder.File(name).c_str(), O_RDONLY | O_CLOEXEC);
             EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
             locks.push_back(fd);
             return name;
         },
         false},
        {"a person's note", [&] { return WriteNote(".k.tlv.tmp-notes1"); }, false},
        {"20 digits that do not check", [&] { return WriteNote(".k.tlv.tmp-0123456789abcdef0123"); }, false},
        {"a killed save's given another NAME",
         [&] {
             const std::string name = LeftoverOf(folder, "moved.tlv"), renamed = ".kept" + name.substr(6);
             EXPECT_EQ(::rename(folder.File(name).c_str(), folder.File(renamed).c_str()), 0);
             return renamed;
         },
         false},
        {"a copy of a killed save's under its name",
         [&] {
             // Made while the original is there, so that it is another inode.
             const std::string name = LeftoverOf(folder, "copied.tlv"), copy = folder.File("copy");
             WriteFile(copy, ReadFile(folder.File(name)));
             EXPECT_EQ(::rename(copy.c_str(), folder.File(name).c_str()), 0);
             return name;
         },
         false},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.Make());
    // Saved to by its name, a killed save's temporary is the file replaced:
    // it keeps its name until the new one takes its place.
    const std::string saved = folder.File(LeftoverOf(folder, "saved.tlv"));
    ASSERT_EQ(::chmod(saved.c_str(), 0604), 0);
    const std::string oldBytes = ReadFile(saved);

    MapFileContents map;
    map.Name = "Saved";
    map.Tiles = TileGrid::CreateReset(30, 30);
    PausedSave pause;
    std::exception_ptr failure;
    std::thread save([&] {
        try {
            SaveMapToPath(saved, MapFileView{map.Name, map.Textures, false, map.Tiles}, &pause);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    pause.WaitUntilStarted();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(Lstat(folder.File(names[i])).st_mode == 0, cases[i].Removed) << names[i];
    }
    EXPECT_TRUE(ReadFile(saved) == oldBytes) << "the file saved to lost its name before it was replaced";
    pause.Continue();
    save.join();
    EXPECT_FALSE(failure) << "the save failed";
    EXPECT_EQ(LoadMapFromPath(saved).Map.Name, "Saved");
    EXPECT_EQ(Lstat(saved).st_mode & 07777, 0604u);
    for (int fd : locks)
        ::close(fd);
}

// File systems that lack what a save uses, made by letting that system call
// fail: saves work all the same. Without locks no save can tell a live
// temporary from a killed save's, so none is removed there; without unnamed
// files (O_TMPFILE) the temporary is made under a name and renamed, and a
// killed save's is proven and removed as anywhere else.
TEST(StaleTemporaries, FileSystemsWithoutLocksOrUnnamedFiles)
{
    struct Case {
        std::string Name;
        FailingCall Call;
        bool LeftoverRemoved;
    };
    const std::vector<Case> cases = {
        {"without locks (some network file systems)", {.Number = SYS_flock, .Error = ENOLCK}, false},
        {"without unnamed files (FAT, network file systems)", NoUnnamedFiles, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        const std::string target = folder.File("map.tlv"), source = folder.File("source.tlv");
        ASSERT_EQ(RunTool({"new", "20", "20", source}).Status, 0);
        MakeOld(target, 0604);
        LeaveTemporaryBehind(target, {c.Call});
        ASSERT_EQ(TemporaryFiles(folder).size(), 1u);
        RunOptions lacking;
        lacking.Failing = {c.Call};
        for (const std::string command : {"copy", "render"}) {
            SCOPED_TRACE(command);
            const ToolRun run = RunTool({command, source, command == "copy" ? target : folder.File("map.png")}, lacking);
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Err, "");
        }
        EXPECT_EQ(ReadFile(target), ReadFile(source));
        EXPECT_EQ(Lstat(target).st_mode & 07777, 0604u);
        EXPECT_EQ(TemporaryFiles(folder).size(), c.LeftoverRemoved ? 0u : 1u);
        // Where the file system has it all, a killed save's file goes.
        EXPECT_EQ(RunTool({"copy", source, target}).Status, 0);
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }
}

// A symbolic link put in the target's place while the save runs is left
// as it is, and the message says what the target became.
TEST(SaveTargets, TargetSwappedForALinkDuringTheSaveIsNotReplaced)
{
    TempFolder folder;
    const std::string target = folder.File("map.tlv"), elsewhere = folder.File("elsewhere.tlv");
    WriteFile(target, OldContents);
    MapFileContents map;
    map.Tiles = TileGrid::CreateReset(30, 30);
    PausedSave pause;
    std::string message;
    std::thread save([&] {
        try {
            SaveMapToPath(target, MapFileView{map.Name, map.Textures, false, map.Tiles}, &pause);
        } catch (const FileError& error) {
            message = error.what();
        }
    });
    pause.WaitUntilStarted();
    ASSERT_EQ(::rename(target.c_str(), elsewhere.c_str()), 0);
    ASSERT_EQ(::symlink("elsewhere.tlv", target.c_str()), 0);
    pause.Continue();
    save.join();
    EXPECT_EQ(message, "Cannot save \"" + target + "\": it became a symbolic link while being written; nothing was "
                       "replaced");
    EXPECT_STREQ(TypeName(Lstat(target).st_mode), "symbolic link");
    EXPECT_EQ(ReadFile(elsewhere), OldContents);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}
