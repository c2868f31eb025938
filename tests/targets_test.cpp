// What a save or a render may write to: only the regular file it was asked
// to write, keeping its owner, group, permissions and extended attributes;
// every other kind of target is refused and left exactly as it was.
#include "MapTestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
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
    std::string Name;
    Saver By;
    bool NeedsRoot; // to make the target (a device, another user's file)
    std::function<void(const std::string& path)> Make; // makes FOLDER/target
    int Status;
    std::string Message;      // expected in stderr
    mode_t PathType;          // lstat of the path given, afterwards
    std::string Checked;      // the file whose state is checked ("target" unless it is elsewhere)
    mode_t CheckedType;
    uid_t Uid;
    gid_t Gid;
    mode_t Mode;
    nlink_t Links;
    After Contents;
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

std::vector<TargetCase> SaveTargetCases()
{
    const uid_t me = ::geteuid();
    const gid_t myGroup = ::getegid();
    return {
        {"regular file", Saver::Tester, false, [](const std::string& p) { MakeOld(p, 0640); }, 0, "",
         S_IFREG, "target", S_IFREG, me, myGroup, 0640, 1, After::NewContents},
        {"character device", Saver::Tester, true, [](const std::string& p) {
             ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         }, 2, "it is a character device, not a regular file", S_IFCHR, "target", S_IFCHR, me, myGroup, 0666, 1,
         After::SameNode},
        {"FIFO", Saver::Tester, false, [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 2,
         "it is a FIFO", S_IFIFO, "target", S_IFIFO, me, myGroup, 0644, 1, After::SameNode},
        {"socket", Saver::Tester, false, [](const std::string& p) { MakeSocket(p); }, 2, "it is a socket", S_IFSOCK,
         "target", S_IFSOCK, me, myGroup, 0, 1, After::SameNode},
        {"link to standard output", Saver::Tester, false, [](const std::string& p) {
             ASSERT_EQ(::symlink("/proc/self/fd/1", p.c_str()), 0);
         }, 2, "leads to an open file of a process", S_IFLNK, "target", S_IFLNK, me, myGroup, 0777, 1, After::SameNode},
        {"folder", Saver::Tester, false, [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, 2,
         "it is a folder", S_IFDIR, "target", S_IFDIR, me, myGroup, 0755, 2, After::SameNode},
        {"dangling link", Saver::Tester, false, [](const std::string& p) {
             ASSERT_EQ(::symlink("made.tlv", p.c_str()), 0);
         }, 0, "", S_IFLNK, "made.tlv", S_IFREG, me, myGroup, 0644, 1, After::NewContents},
        {"link to a regular file", Saver::Tester, false, [](const std::string& p) {
             MakeOld(p + ".real", 0600);
             ASSERT_EQ(::symlink("target.real", p.c_str()), 0);
         }, 0, "", S_IFLNK, "target.real", S_IFREG, me, myGroup, 0600, 1, After::NewContents},
        {"link loop", Saver::Tester, false, [](const std::string& p) {
             ASSERT_EQ(::symlink("loop", p.c_str()), 0);
             ASSERT_EQ(::symlink("target", (p.substr(0, p.rfind('/')) + "/loop").c_str()), 0);
         }, 2, "Too many levels of symbolic links", S_IFLNK, "loop", S_IFLNK, me, myGroup, 0777, 1, After::SameNode},
        // Replaced under the name given only, and the save says so.
        {"hard link", Saver::Tester, false, [](const std::string& p) {
             MakeOld(p, 0644);
             ASSERT_EQ(::link(p.c_str(), (p + ".other").c_str()), 0);
         }, 0, "had 2 names (hard links); it was replaced under this name only", S_IFREG, "target", S_IFREG, me,
         myGroup, 0644, 1, After::NewContents},
        {"the other name of a hard link", Saver::Tester, false, [](const std::string& p) {
             MakeOld(p + ".other", 0644);
             ASSERT_EQ(::link((p + ".other").c_str(), p.c_str()), 0);
         }, 0, "", S_IFREG, "target.other", S_IFREG, me, myGroup, 0644, 1, After::OldContents},
        {"read-only file of a non-root user", Saver::Owner, true, [](const std::string& p) {
             MakeOld(p, 0444, OwnerUid, SharedGid);
         }, 2, "Permission denied", S_IFREG, "target", S_IFREG, OwnerUid, SharedGid, 0444, 1, After::SameNode},
        {"another user's file saved by root", Saver::Tester, true, [](const std::string& p) {
             MakeOld(p, 0640, OwnerUid, SharedGid);
         }, 0, "", S_IFREG, "target", S_IFREG, OwnerUid, SharedGid, 0640, 1, After::NewContents},
        {"another user's file saved by a member of its group", Saver::GroupMember, true, [](const std::string& p) {
             MakeOld(p, 0660, OwnerUid, SharedGid);
         }, 2, "belongs to user 1001 and group 2000, and a new file written by this user cannot keep that owner",
         S_IFREG, "target", S_IFREG, OwnerUid, SharedGid, 0660, 1, After::SameNode},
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
        EXPECT_EQ(after.st_uid, c.Uid);
        EXPECT_EQ(after.st_gid, c.Gid);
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
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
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
    const uid_t me = ::geteuid();
    const gid_t myGroup = ::getegid();
    // The image would replace the map it is drawn from.
    cases.push_back({"the map being rendered", Saver::Tester, false, [](const std::string& p) {
                         ASSERT_EQ(::symlink("map.tlv", p.c_str()), 0);
                     }, 2, "it is the map being rendered", S_IFLNK, "map.tlv", S_IFREG, me, myGroup, 0644, 1,
                     After::SameNode});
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
    path += "/" + std::string(4090 - path.size() - 1 - 4, 'f') + ".tlv";
    ASSERT_EQ(path.size(), 4090u);
    for (int i = 0; i < 2; ++i) {
        const ToolRun run = RunTool({"copy", map, path});
        EXPECT_EQ(run.Status, 0) << run.Err;
    }
    EXPECT_EQ(RunTool({"check", path}).Status, 0);
    const std::string image = path.substr(0, path.size() - 4) + ".png";
    EXPECT_EQ(RunTool({"render", path, image}).Status, 0);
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

} // namespace

// A save in progress holds a lock on its temporary file; a second save of
// the same target, even from another PID namespace (where the first save's
// process number means nothing), leaves that file alone. A temporary no
// one holds is left over from a killed save and is removed.
TEST(StaleTemporaries, RecognisedByTheLockNotByTheProcessNumber)
{
    TempFolder folder;
    const std::string target = folder.File("map.tlv"), source = folder.File("source.tlv");
    ASSERT_EQ(RunTool({"new", "20", "20", source}).Status, 0);
    WriteFile(target, OldContents);
    // Left by a killed save: unlocked, and named as the saves name theirs.
    const std::string stale = folder.File(".map.tlv.tmp-Ab12Cd");
    WriteFile(stale, "half a map");

    MapFileContents map;
    map.Name = "First";
    map.Tiles = TileGrid::CreateReset(30, 30);
    PausedSave pause;
    std::exception_ptr failure;
    std::thread first([&] {
        try {
            SaveMapToPath(target, MapFileView{map.Name, map.Textures, false, map.Tiles}, &pause);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    pause.WaitUntilStarted();
    // The killed save's file is gone; the running save's own is there.
    EXPECT_EQ(TemporaryFiles(folder).size(), 1u);
    EXPECT_EQ(ReadFile(stale), "");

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
    EXPECT_EQ(TemporaryFiles(folder).size(), 1u) << "the live save's temporary file must stay";

    pause.Continue();
    first.join();
    EXPECT_FALSE(failure) << "the first save failed";
    EXPECT_EQ(LoadMapFromPath(target).Map.Name, "First");
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}
