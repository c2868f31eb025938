// A map must survive anything: a save killed at any moment, a full or
// read-only disk, a size too large for memory, hostile files.
#include "support/MapTestSupport.h"
#include "support/PngTestSupport.h"
#include "system/MemoryBudget.h"
#include "mapdata/TMapData.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

using namespace talvor;
using namespace talvor::test;

namespace {

std::uint64_t Fingerprint(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash ^ (bytes.size() << 1);
}

pid_t Spawn(const std::vector<std::string>& argv)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return child;
}

struct KillOutcome {
    int Kills = 0;
    int Torn = 0;      // target neither the old nor the new file
    int Completed = 0; // the writer finished before the kill
};

// Runs `writer` (which replaces `target` with the bytes of `source`) again
// and again, killing it with SIGKILL at moments spread over its run time.
KillOutcome KillRepeatedly(const std::vector<std::string>& writer, const std::string& target, const std::string& old,
                           std::uint64_t oldPrint, std::uint64_t newPrint, int kills)
{
    // How long one undisturbed run takes.
    WriteFile(target, ReadFile(old));
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(Spawn(writer), &status, 0);
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    KillOutcome outcome;
    std::mt19937 random(11);
    for (int i = 0; i < kills; ++i) {
        WriteFile(target, ReadFile(old));
        const pid_t child = Spawn(writer);
        // Moments from the start to a little past the end of a run.
        const double at = full * 1.1 * (i + std::uniform_real_distribution<double>(0, 1)(random)) / kills;
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            ++outcome.Completed;
        ++outcome.Kills;
        const std::uint64_t now = Fingerprint(target);
        if (now != oldPrint && now != newPrint)
            ++outcome.Torn;
    }
    return outcome;
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old file: a new 1000 x 1000 map. The new one: another map of
        // the same size, in the editor's form.
        old = folder.File("old.tlv");
        source = folder.File("source.tlv");
        target = folder.File("target.tlv");
        MapFileContents map;
        map.Name = "Old";
        map.Tiles = TileGrid::CreateReset(1000, 1000);
        WriteFile(old, WriteToString(map));
        map.Name = "New";
        map.Tiles = RandomStorableGrid(1000, 1000, 9);
        WriteFile(source, WriteToString(map));
        oldPrint = Fingerprint(old);
        newPrint = Fingerprint(source);
    }
    TempFolder folder;
    std::string old, source, target;
    std::uint64_t oldPrint = 0, newPrint = 0;
};

} // namespace

TEST_F(KillTest, KilledSaveLeavesTheOldFileOrTheNewOneAndNoLitter)
{
    const KillOutcome outcome =
        KillRepeatedly({TLVTOOL_PATH, "copy", source, target}, target, old, oldPrint, newPrint, 30);
    std::printf("kills: %d, torn files: %d, saves that finished first: %d\n", outcome.Kills, outcome.Torn,
                outcome.Completed);
    EXPECT_EQ(outcome.Torn, 0);
    EXPECT_LT(outcome.Completed, outcome.Kills); // the kills did land inside saves
    // A later save clears what killed saves left and finishes normally.
    int status = 0;
    ::waitpid(Spawn({TLVTOOL_PATH, "copy", source, target}), &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Fingerprint(target), newPrint);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}

// A render killed at any moment leaves the old image or the new one.
TEST_F(KillTest, KilledRenderLeavesTheOldImageOrTheNewOne)
{
    const std::string oldImage = folder.File("old.png"), newImage = folder.File("new.png");
    const std::string image = folder.File("image.png");
    int status = 0;
    ::waitpid(Spawn({TLVTOOL_PATH, "render", old, oldImage, "--cell", "3"}), &status, 0);
    ::waitpid(Spawn({TLVTOOL_PATH, "render", source, newImage, "--cell", "3"}), &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const KillOutcome outcome = KillRepeatedly({TLVTOOL_PATH, "render", source, image, "--cell", "3"}, image, oldImage,
                                               Fingerprint(oldImage), Fingerprint(newImage), 15);
    std::printf("kills: %d, torn images: %d, renders that finished first: %d\n", outcome.Kills, outcome.Torn,
                outcome.Completed);
    EXPECT_EQ(outcome.Torn, 0);
    EXPECT_LT(outcome.Completed, outcome.Kills);
}

namespace {

// The size of the regular file in `folder` (as the system spells it) that
// process `pid` has open for writing, other than the inode `other` (the
// file it replaces, which it holds too): the new file a save writes, which
// the system names "FOLDER/#INODE (deleted)" while it has no name. -1 when
// there is none.
off_t WrittenFileSize(pid_t pid, const std::string& folder, ino_t other)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const std::string& fd : FolderEntries(proc + "/fd")) {
        const std::string link = proc + "/fd/" + fd;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        struct stat info {};
        if (length <= 0 || std::string(target.data(), static_cast<std::size_t>(length)).rfind(folder + "/", 0) != 0
            || ::stat(link.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino == other)
            continue;
        std::ifstream fdinfo(proc + "/fdinfo/" + fd);
        std::string field;
        unsigned long flags = 0;
        while (fdinfo >> field && field != "flags:") {
        }
        if (fdinfo >> std::oct >> flags && (flags & O_ACCMODE) != O_RDONLY)
            return info.st_size;
    }
    return -1;
}

bool CanMakeUnnamedFiles(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

struct KilledWrites {
    int Caught = 0; // killed while the new file was partly written
    std::vector<std::string> Faults;
};

using Writer = std::function<std::vector<std::string>(const std::string& out)>;

// Runs `writer(out)` `kills` times, each time to a new name (as git's merge
// driver writes to a new .merge_file_XXXXXX each run) that starts as a copy
// of `old`, and kills it while the new file is partly written: first a
// stop, so that what is seen is what the kill finds. After each kill the
// folder must hold what it held before and `out`, with the old bytes.

KilledWrites KillWhileWriting(const TempFolder& folder, const Writer& writer, const std::string& old, int kills)
{
    KilledWrites result;
    char* const real = ::realpath(folder.Path.c_str(), nullptr);
    const std::string place = real ? real : folder.Path;
    std::free(real);
    const std::uint64_t oldPrint = Fingerprint(old);
    // How large the new file grows, from an undisturbed run.
    const std::string probe = folder.File(".merge_file_probe");
    WriteFile(probe, ReadFile(old));
    int status = 0;
    ::waitpid(Spawn(writer(probe)), &status, 0);
    const off_t full = static_cast<off_t>(ReadFile(probe).size());
    ::unlink(probe.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.Faults.push_back("an undisturbed run failed");
        return result;
    }
    std::vector<std::string> before = folder.Entries();
    for (int i = 0; i < kills; ++i) {
        const std::string name = ".merge_file_" + std::to_string(i);
        const std::string out = folder.File(name);
        WriteFile(out, ReadFile(old));
        const off_t at = full * (2 * i + 1) / (2 * kills); // spread over the write
        struct stat replaced {};
        ::stat(out.c_str(), &replaced);
        const pid_t child = Spawn(writer(out));
        bool killed = false;
        while (!killed && ::waitpid(child, &status, WNOHANG) == 0) {
            if (WrittenFileSize(child, place, replaced.st_ino) < at)
                continue;
            ::kill(child, SIGSTOP);
            if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status))
                break; // it ended first
            const off_t size = WrittenFileSize(child, place, replaced.st_ino);
            if (size > 0 && size < full) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                killed = true;
            } else {
                ::kill(child, SIGCONT);
            }
        }
        if (!killed) {
            ::waitpid(child, &status, 0);
            ::unlink(out.c_str());
            continue;
        }
        ++result.Caught;
        std::vector<std::string> expected = before, now = folder.Entries();
        expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        std::sort(now.begin(), now.end());
        if (now != expected)
            result.Faults.push_back("killed at " + std::to_string(at) + " of " + std::to_string(full)
                                    + " bytes: the folder holds " + ::testing::PrintToString(now));
        if (Fingerprint(out) != oldPrint)
            result.Faults.push_back("killed at " + std::to_string(at) + " bytes: " + name + " was changed");
        ::unlink(out.c_str());
    }
    return result;
}

} // namespace

// Where the file system can make a file without a name, a write killed
// before it is complete leaves nothing a person or `git add -A` would see:
// no temporary file, under any name, and the old file as it was.
TEST_F(KillTest, KilledWhileWritingLeavesNoNewNameWhereFilesCanBeUnnamed)
{
    if (!CanMakeUnnamedFiles(folder.Path))
        GTEST_SKIP() << "the test folder's file system cannot make files without a name (O_TMPFILE)";
    struct Case {
        std::string Name;
        Writer Write;
    };
    const std::vector<Case> cases = {
        {"copy", [&](const std::string& out) { return std::vector<std::string>{TLVTOOL_PATH, "copy", source, out}; }},
        {"render",
         [&](const std::string& out) {
             return std::vector<std::string>{TLVTOOL_PATH, "render", source, out, "--cell", "3"};
         }},
        {"merge-git (git's merge driver, writing OURS)",
         [&](const std::string& out) {
             return std::vector<std::string>{TLVTOOL_PATH, "merge-git", old, out, source, "map.tlv"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const KilledWrites result = KillWhileWriting(folder, c.Write, old, 6);
        std::printf("%s: %d kills while writing\n", c.Name.c_str(), result.Caught);
        EXPECT_GT(result.Caught, 0) << "no kill landed while the file was being written";
        EXPECT_EQ(result.Faults, std::vector<std::string>{});
    }
}

// The same harness catches a writer that replaces the file in place.
TEST_F(KillTest, HarnessCatchesAnInPlaceWriter)
{
    const KillOutcome outcome = KillRepeatedly({"/bin/sh", "-c", "exec cat '" + source + "' > '" + target + "'"},
                                               target, old, oldPrint, newPrint, 15);
    EXPECT_GT(outcome.Torn, 0);
}

namespace {

// A small file system of our own, mounted when the test runs as root.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& where) : Path(where)
    {
        if (::geteuid() != 0)
            return;
        Mounted = ::mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDisk()
    {
        if (Mounted)
            ::umount2(Path.c_str(), MNT_DETACH);
    }
    bool ReadOnly() { return ::mount("tmpfs", Path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=2m") == 0; }
    std::string Path;
    bool Mounted = false;
};

void ExpectFailedSave(const std::string& path, const std::string& reason)
{
    MapFileContents map;
    map.Name = "Big";
    map.Tiles = RandomStorableGrid(400, 400, 2); // about 4 MB
    try {
        SaveMapToPath(path, MapFileView{map.Name, map.Textures, false, map.Tiles});
        ADD_FAILURE() << "the save looked successful";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
}

} // namespace

TEST(DiskFailures, FullDiskReportsAndKeepsTheOldFile)
{
    TempFolder folder;
    SmallDisk disk(folder.Path);
    if (!disk.Mounted)
        GTEST_SKIP() << "needs root to mount a small tmpfs (CI runs as root)";
    const std::string path = folder.File("map.tlv");
    WriteFile(path, "old contents");
    ExpectFailedSave(path, "No space left on device");
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}

TEST(DiskFailures, FolderWithoutWritePermissionReportsAndKeepsTheOldFile)
{
    TempFolder folder;
    SmallDisk disk(folder.Path);
    const std::string path = folder.File("map.tlv");
    WriteFile(path, "old contents");
    std::string reason;
    if (disk.Mounted) {
        ASSERT_TRUE(disk.ReadOnly());
        reason = "Read-only file system";
    } else {
        ASSERT_EQ(::chmod(folder.Path.c_str(), 0555), 0);
        reason = "Permission denied";
    }
    ExpectFailedSave(path, reason);
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    ::chmod(folder.Path.c_str(), 0755);
}

// ---- memory -------------------------------------------------------------

namespace {

// Runs `body` in a child process under an address-space limit; the child's
// exit status is the number of failed checks (0 all good).
int UnderMemoryLimit(std::size_t bytes, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit {bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        int failures = 0;
        try {
            failures = body();
        } catch (...) {
            failures = 100;
        }
        ::_exit(failures);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

} // namespace

TEST(AllocationFailure, TooLargeAGridKeepsTheOldMapUsable)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempFolder folder;
    const std::string huge = folder.File("huge.tlv");
    WriteFile(huge, "Huge 9999 9999 0 0 1 0 0 0 0 0 0 1");
    const int failures = UnderMemoryLimit(std::size_t{1} << 30, [&] {
        int failed = 0;
        TMapData map;
        map.SelX = map.SelY = 4;
        map.Tiles.At(4, 4).Lava = true;
        map.CopySelectedTile();
        map.MapWidth = map.MapHeight = 9999;
        try {
            map.ResetGrid();
            ++failed;
        } catch (const GridAllocationError& error) {
            const std::string message = error.what();
            failed += message.find("9999 x 9999") == std::string::npos;
            failed += message.find("Not enough memory") == std::string::npos;
        }
        failed += map.MapWidth != 10 || map.MapHeight != 10;
        failed += !map.Tiles.At(4, 4).Lava;
        map.PasteTileAt(9, 9); // the old grid is still usable
        failed += !map.Tiles.At(9, 9).Lava;
        failed += !map.ClipboardTile.Lava || map.SelX != 4;
        try {
            LoadMapFromPath(huge);
            ++failed;
        } catch (const MapFileError& error) {
            const std::string message = error.what();
            failed += message.find(huge) == std::string::npos;
            failed += message.find("Not enough memory") == std::string::npos;
        }
        return failed;
    });
    EXPECT_EQ(failures, 0);
}

// ---- hostile files ------------------------------------------------------

namespace {

struct LoadOutcome {
    bool Refused = false;
    std::string Message;
    long AddedKiB = 0; // how much the load raised the child's peak memory
};

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in KiB.
long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return 0;
}

// Loads in a child process and reports its outcome and how much memory the
// load took beyond what the child started with. The child first gives back
// the heap memory it inherited free, which the load would otherwise reuse
// unseen, and starts its peak from there.
LoadOutcome LoadInChild(const std::string& path)
{
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts at the memory held now
        const long before = StatusKiB("VmRSS:");
        std::string report;
        try {
            const MapReadResult result = LoadMapFromPath(path);
            report = "accepted";
        } catch (const std::exception& error) {
            report = std::string("refused ") + error.what();
        }
        report = std::to_string(StatusKiB("VmHWM:") - before) + " " + report;
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    LoadOutcome outcome;
    const std::size_t space = report.find(' ');
    outcome.AddedKiB = std::atol(report.substr(0, space).c_str());
    outcome.Message = space == std::string::npos ? report : report.substr(space + 1);
    outcome.Refused = outcome.Message.rfind("refused ", 0) == 0;
    return outcome;
}

} // namespace

TEST(HostileFiles, EachIsRefusedQuicklyWithinBoundedMemory)
{
    TempFolder folder;
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"texture count 2147483647", [](const std::string& p) { WriteFile(p, "N 3 3 0 2147483647 a b c"); },
         "texture count 2147483647 is more than the rest of the file can hold"},
        // Refused before a single name is read, not after 50 M of them.
        {"texture count 2147483647 and 5 M names",
         [](const std::string& p) {
             std::string names;
             names.reserve(10u << 20);
             for (int i = 0; i < 5000000; ++i)
                 names += "t\n";
             WriteFile(p, "N 3 3 0 2147483647\n" + names);
         },
         "texture count 2147483647 is more than the rest of the file can hold: 10000001 bytes"},
        // The first cell is read before the 4 GB grid is made.
        {"9999 x 9999 header, then NUL bytes",
         [](const std::string& p) { WriteFile(p, "N 9999 9999 0 0\r\n\r\n" + std::string(1u << 20, '\0')); },
         "Cell (0, 0): Expected the wall flag (a number) but found \"\\0\""},
        {"100 MB name", [](const std::string& p) { WriteFile(p, std::string(100u << 20, 'n') + " 3 3 0 0"); },
         "longer than 255 bytes"},
        {"width 9999 and nothing more", [](const std::string& p) { WriteFile(p, "N 9999"); },
         "ends before the map height"},
        {"width one past 32 bits", [](const std::string& p) { WriteFile(p, "N 2147483648 3 0 0"); },
         "outside the 32-bit range"},
        {"height past the 32-bit range", [](const std::string& p) { WriteFile(p, "N 3 -2147483649 0 0"); },
         "outside the 32-bit range"},
        {"NUL bytes", [](const std::string& p) { WriteFile(p, std::string("N 1 1 0 0 1 \0\0\0", 15)); },
         "found \"\\0\""},
        {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, "it is a folder"},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "not a regular file"},
        {"/dev/zero", nullptr, "not a regular file"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make ? folder.File("hostile" + std::to_string(index++)) : "/dev/zero";
        if (c.make)
            c.make(path);
        const auto start = std::chrono::steady_clock::now();
        const LoadOutcome outcome = LoadInChild(path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(outcome.Refused) << outcome.Message;
        EXPECT_NE(outcome.Message.find(c.message), std::string::npos) << outcome.Message;
        EXPECT_LT(outcome.AddedKiB, 16 * 1024) << "KiB taken by the load";
        std::printf("%-28s %6.3f s  %ld KiB taken\n", c.name.c_str(), seconds, outcome.AddedKiB);
        if (c.make)
            std::system(("rm -rf '" + path + "'").c_str());
    }
}

// ---- texture names ------------------------------------------------------

// A million names (the file's own size, 9 MB) cost about that much memory
// when loaded, not 25 times as much.
TEST(TextureNames, AMillionNamesCostAboutTheFilesSize)
{
    TempFolder folder;
    const std::string path = folder.File("names.tlv");
    std::string text = "Names 3 3 0 1000000\r\n";
    char name[16];
    for (int i = 0; i < 1000000; ++i) {
        std::snprintf(name, sizeof name, "t%06d\r\n", i);
        text += name;
    }
    WriteFile(path, text + "\r\n");
    const long fileKiB = static_cast<long>(text.size() >> 10);
    const LoadOutcome outcome = LoadInChild(path);
    EXPECT_FALSE(outcome.Refused) << outcome.Message;
    std::printf("file %ld KiB, the load took %ld KiB\n", fileKiB, outcome.AddedKiB);
    // The names, and the reader's buffers. AddressSanitizer's shadow memory
    // and the guard bytes around each block add about an eighth more.
    const long sanitizerKiB = UnderAddressSanitizer ? fileKiB / 4 : 0;
    EXPECT_LT(outcome.AddedKiB, fileKiB + 4096 + sanitizerKiB) << "KiB taken by the load";

    const MapReadResult result = LoadMapFromPath(path);
    ASSERT_EQ(result.Map.Textures.size(), 1000000u);
    EXPECT_EQ(result.Map.Textures[0], "t000000");
    EXPECT_EQ(result.Map.Textures[999999], "t999999");
    EXPECT_LT(result.Map.Textures.MemoryBytes(), text.size());
}

// ---- memory limits ------------------------------------------------------

namespace {

// A memory control group of the test's own, inside the one the test runs
// in, for the child processes that join it. Made where the machine allows
// it (root, a memory controller that can be delegated); WhyNot says why not.
class MemoryGroup {
public:
    explicit MemoryGroup(std::uint64_t limit)
    {
        if (::geteuid() != 0) {
            WhyNot = "needs root to make a control group";
            return;
        }
        const std::vector<MemoryControlGroup> groups = MemoryControlGroups();
        for (const MemoryControlGroup& group : groups) {
            const std::string folder = group.Folder + "/talvor-test-" + std::to_string(::getpid());
            if (group.Version2) {
                // The group's own processes keep version 2 from delegating
                // the controller to a child beside them, except at the root.
                std::ofstream(group.Folder + "/cgroup.subtree_control") << "+memory";
                if (::mkdir(folder.c_str(), 0755) != 0)
                    continue;
                if (!Write(folder + "/memory.max", limit)) {
                    ::rmdir(folder.c_str());
                    continue;
                }
                Write(folder + "/memory.swap.max", 0);
            } else {
                if (::mkdir(folder.c_str(), 0755) != 0)
                    continue;
                if (!Write(folder + "/memory.limit_in_bytes", limit)) {
                    ::rmdir(folder.c_str());
                    continue;
                }
                Write(folder + "/memory.memsw.limit_in_bytes", limit); // no swap either
            }
            Folder = folder;
            return;
        }
        WhyNot = groups.empty() ? "the process is in no control group with a memory controller"
                                : "no memory control group could be made below " + groups.front().Folder
                                      + " (the controller is not delegated here)";
    }
    ~MemoryGroup()
    {
        if (!Folder.empty())
            ::rmdir(Folder.c_str());
    }
    std::string Procs() const { return Folder + "/cgroup.procs"; }

    std::string Folder;
    std::string WhyNot;

private:
    static bool Write(const std::string& file, std::uint64_t value)
    {
        std::ofstream out(file);
        out << value;
        out.flush();
        return static_cast<bool>(out);
    }
};

} // namespace

// A 1500 x 1500 map (an 86 MB grid) inside a 64 MiB control group: without
// the check a command is killed by the out-of-memory killer; with it, an
// image too large for the group is refused with a message, and the editor's
// Change Size and Load refuse the grid. check, copy and render, which read
// the map as a stream (render holding only its image), do their whole work
// there.
TEST(MemoryLimits, LargeMapInASmallControlGroupIsRefusedNotKilled)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's own memory would count against the small group";
    MemoryGroup group(64u << 20);
    if (!group.WhyNot.empty())
        GTEST_SKIP() << group.WhyNot;
    TempFolder folder;
    const std::string large = folder.File("large.tlv"), small = folder.File("small.tlv");
    MapFileContents map;
    map.Name = "Large";
    map.Tiles = RandomStorableGrid(1500, 1500, 8);
    SaveMapToPath(large, MapFileView{map.Name, map.Textures, false, map.Tiles});
    map.Tiles = TileGrid(); // the test's own memory is not the group's, but keep it small
    ASSERT_EQ(RunTool({"new", "100", "100", small}).Status, 0);

    RunOptions inGroup;
    inGroup.JoinGroup = group.Procs();
    // Every command streams the map; what is refused is an image that does
    // not fit.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", large, folder.File("out.png"), "--cell", "8"},
          std::vector<std::string>{"diff", small, large, "--png", folder.File("out.png"), "--cell", "8"}}) {
        SCOPED_TRACE(args[0]);
        const ToolRun run = RunTool(args, inGroup);
        EXPECT_EQ(run.Signal, 0) << "killed";
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find("Not enough memory for an image of 12000 x 12000 pixels: it needs "),
                  std::string::npos)
            << run.Err;
        EXPECT_NE(run.Err.find("under the memory limit of the control group"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(folder.Entries().size(), 2u) << "nothing was written";
    const ToolRun fits = RunTool({"check", small}, inGroup);
    EXPECT_EQ(fits.Status, 0) << fits.Err;
    const ToolRun streamed = RunTool({"check", "--json", large}, inGroup);
    EXPECT_EQ(streamed.Signal, 0) << "killed";
    EXPECT_EQ(streamed.Status, 0) << streamed.Err;
    EXPECT_EQ(streamed.Out, RunTool({"check", "--json", large}).Out);
    EXPECT_NE(streamed.Out.find("\"width\":1500,\"height\":1500"), std::string::npos) << streamed.Out;
    const ToolRun drawn = RunTool({"render", large, folder.File("out.png"), "--problems"}, inGroup);
    EXPECT_EQ(drawn.Signal, 0) << "killed";
    EXPECT_EQ(drawn.Status, 0) << drawn.Err;
    EXPECT_EQ(ReadPng(folder.File("out.png")).Width, 3000);
    // copy holds no grid: the large map goes through, the same bytes.
    const ToolRun copied = RunTool({"copy", large, folder.File("out.tlv")}, inGroup);
    EXPECT_EQ(copied.Signal, 0) << "killed";
    EXPECT_EQ(copied.Status, 0) << copied.Err;
    ExpectSameBytes(ReadFile(folder.File("out.tlv")), ReadFile(large));

    // The editor's Change Size and Load in the same group: a message, and
    // the old map stays usable.
    const pid_t child = ::fork();
    if (child == 0) {
        std::ofstream(group.Procs()) << 0 << std::flush;
        int failed = 0;
        TMapData data;
        data.Tiles.At(3, 3).Ice = true;
        data.MapWidth = data.MapHeight = 1500;
        try {
            data.ResetGrid();
            ++failed;
        } catch (const GridAllocationError& error) {
            failed += std::string(error.what()).find("control group") == std::string::npos;
        }
        try {
            LoadMapFromPath(large);
            ++failed;
        } catch (const MapFileError& error) {
            failed += std::string(error.what()).find("Not enough memory") == std::string::npos;
        }
        failed += data.MapWidth != 10 || !data.Tiles.At(3, 3).Ice;
        ::_exit(failed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

// The "N" of "it needs N MB" in a refusal, or 0.
std::uint64_t NeededMegabytes(const std::string& message)
{
    const std::string key = "it needs ";
    const std::size_t at = message.find(key);
    return at == std::string::npos ? 0 : std::strtoull(message.c_str() + at + key.size(), nullptr, 10);
}

// Drops a file's pages from the page cache, so that the next read of it
// happens, and is charged, where the reader runs.
void DropFromPageCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Loads `path` in a child process inside `group`: 0 loaded, 2 refused for
// memory, 3 refused otherwise, minus the signal that killed it.
int LoadInGroup(const std::string& path, const MemoryGroup& group)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::ofstream(group.Procs()) << 0 << std::flush;
        try {
            LoadMapFromPath(path);
            ::_exit(0);
        } catch (const MapFileError& error) {
            ::_exit(std::string(error.what()).find("Not enough memory") != std::string::npos ? 2 : 3);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

// `render --cell 4` of a map not in the page cache (it holds an image of
// 108 MB), in memory control groups with limits from well below what it
// says it needs to a little above: every run either refuses with a message
// (exit 2) or does its job (exit 0), and none is killed by the
// out-of-memory killer in between. A run that does its job held no more
// than the need it states. The editor's Load (which holds the map's grid,
// in a process of the test's own) is held to the same.
TEST(MemoryLimits, NoLimitAroundTheNeedKills)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's own memory would count against the small group";
    if (const MemoryGroup probe(64u << 20); !probe.WhyNot.empty())
        GTEST_SKIP() << probe.WhyNot;
    TempFolder folder;
    const std::string large = folder.File("large.tlv");
    {
        MapFileContents map;
        map.Name = "Large";
        map.Tiles = RandomStorableGrid(1500, 1500, 8);
        SaveMapToPath(large, MapFileView{map.Name, map.Textures, false, map.Tiles});
    }
    std::uint64_t need = 0;
    {
        const MemoryGroup small(64u << 20);
        RunOptions inGroup;
        inGroup.JoinGroup = small.Procs();
        const ToolRun refused = RunTool({"render", large, folder.File("out.png"), "--cell", "4"}, inGroup);
        ASSERT_EQ(refused.Status, 2) << refused.Err;
        need = NeededMegabytes(refused.Err);
        ASSERT_GT(need, 108u) << "the image alone takes 108 MB: " << refused.Err;
    }
    int refusedRuns = 0, completedRuns = 0;
    std::printf("limit MiB  render   peak MiB  Load     (stated need %llu MB)\n", static_cast<unsigned long long>(need));
    for (std::uint64_t limit = need - 24; limit <= need + 12; limit += 2) {
        SCOPED_TRACE(limit);
        const MemoryGroup group(limit << 20);
        ASSERT_EQ(group.WhyNot, "");
        RunOptions inGroup;
        inGroup.JoinGroup = group.Procs();
        DropFromPageCache(large);
        const ToolRun run = RunTool({"render", large, folder.File("out.png"), "--cell", "4"}, inGroup);
        EXPECT_EQ(run.Signal, 0) << "killed";
        EXPECT_TRUE(run.Status == 0 || run.Status == 2) << run.Status << " " << run.Err;
        if (run.Status == 2) {
            ++refusedRuns;
            EXPECT_NE(run.Err.find("Not enough memory for an image of 6000 x 6000 pixels"), std::string::npos)
                << run.Err;
        } else if (run.Status == 0) {
            ++completedRuns;
            EXPECT_LE(static_cast<std::uint64_t>(run.PeakKiB) >> 10, need) << "held more than it said it needs";
        }
        DropFromPageCache(large);
        const int loaded = LoadInGroup(large, group);
        EXPECT_TRUE(loaded == 0 || loaded == 2) << (loaded < 0 ? "Load killed by signal " : "Load ended with ")
                                                << (loaded < 0 ? -loaded : loaded);
        std::printf("%9llu  %-7s  %8ld  %s\n", static_cast<unsigned long long>(limit),
                    run.Signal ? "killed" : run.Status == 0 ? "done" : "refused", run.PeakKiB >> 10,
                    loaded == 0 ? "done" : loaded == 2 ? "refused" : "killed");
    }
    // The range reaches from refusals to runs that fit.
    EXPECT_GT(refusedRuns, 0);
    EXPECT_GT(completedRuns, 0);
}

// Under an address-space limit, copy, resize and new (which hold no grid)
// do their work, and render, refused its image, says which file, which step
// and how much memory, and writes nothing.
TEST(MemoryLimits, AddressSpaceLimitNamesTheFileTheStepAndTheMemory)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempFolder folder;
    const std::string large = folder.File("large.tlv"), small = folder.File("small.tlv");
    WriteFile(large, "Large 3000 3000 0 0 1 0 0 0 0 0 0 1"); // one cell: the rest keep their reset contents
    ASSERT_EQ(RunTool({"new", "100", "100", small}).Status, 0);
    RunOptions limited;
    limited.Limits = {{RLIMIT_AS, 256u << 20}};

    ToolRun run;
    // copy, resize and new hold no grid: the same map goes through in the
    // limit (the missing cells are the reset ones a new map has).
    const std::string copied = folder.File("copied.tlv"), made = folder.File("made.tlv");
    run = RunTool({"copy", large, copied}, limited);
    EXPECT_EQ(run.Status, 3) << run.Err;
    ASSERT_EQ(RunTool({"new", "3000", "3000", made, "--name", "Large"}, limited).Status, 0);
    ExpectSameBytes(ReadFile(copied), ReadFile(made));
    run = RunTool({"resize", large, copied, "3000", "3001"}, limited);
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_GT(ReadFile(copied).size(), ReadFile(made).size());
    std::remove(copied.c_str());
    std::remove(made.c_str());

    run = RunTool({"render", small, folder.File("out.png"), "--cell", "160"}, limited);
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_NE(run.Err.find("Cannot render \"" + small + "\": Not enough memory for an image of 16000 x 16000 pixels: "
                           "it needs 747 MB"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(folder.Entries().size(), 2u) << "nothing was written";
}

// A thread that cannot start for want of address space (each reserves a
// stack as large as the stack limit) is a shortage of memory like any
// other: the command either does its work without it or refuses naming the
// file and the memory, and leaves OUT as it was. The old map is large
// enough that check reads it in two halves at once.
TEST(MemoryLimits, AThreadThatCannotStartIsRefusedAsMemoryNamingTheFile)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempFolder folder;
    const std::string large = folder.File("large.tlv"), out = folder.File("out.tlv");
    ASSERT_EQ(RunTool({"new", "1500", "1500", large}).Status, 0);
    WriteFile(out, "old contents");
    RunOptions limited;
    limited.Limits = {{RLIMIT_STACK, 256u << 20}, {RLIMIT_AS, 400u << 20}};

    const std::vector<std::vector<std::string>> commands = {
        {"check", large},
        {"copy", large, out},
        {"resize", large, out, "1500", "1501"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        const ToolRun run = RunTool(args, limited);
        ASSERT_NE(run.Status, -1) << "killed by signal " << run.Signal;
        if (run.Status == 0)
            continue;
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find("\"" + large + "\""), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("Not enough memory"), std::string::npos) << run.Err;
        EXPECT_EQ(ReadFile(out), "old contents");
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }
}

// Where the system lets this process start no thread at all (clone3 fails
// as when the process limit is reached), each command still ends with a
// message and its status, never with an abort.
TEST(MemoryLimits, NoThreadCanStartEndsEachCommandWithAMessage)
{
    TempFolder folder;
    const std::string large = folder.File("large.tlv"), small = folder.File("small.tlv"), out = folder.File("out.tlv");
    ASSERT_EQ(RunTool({"new", "1500", "1500", large}).Status, 0);
    ASSERT_EQ(RunTool({"new", "20", "20", small}).Status, 0);
    WriteFile(out, "old contents");
    RunOptions lacking;
    lacking.Failing = {{.Number = SYS_clone3, .Error = EAGAIN}};
    const std::vector<std::vector<std::string>> commands = {
        {"check", small},
        {"check", large},
        {"check", small, large, "--jobs", "2"},
        {"copy", large, out},
        {"resize", large, out, "1500", "1501"},
        {"new", "1500", "1500", out},
        {"render", large, folder.File("out.png")},
        {"textconv", large},
        {"diff", large, large},
        {"diff", small, large},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1].substr(args[1].rfind('/') + 1));
        const ToolRun run = RunTool(args, lacking);
        EXPECT_NE(run.Status, -1) << "killed by signal " << run.Signal << ": " << run.Err;
        if (run.Status == 2) {
            EXPECT_NE(run.Err.find("\"" + args[1] + "\""), std::string::npos) << run.Err;
        }
        const std::string kept = ReadFile(out);
        EXPECT_TRUE(kept == "old contents" || kept.rfind("Name\r\n1500\r\n", 0) == 0) << kept.substr(0, 40);
        EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
    }
}
