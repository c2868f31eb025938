// git-setup, and a map that git merged as text before it was run: every
// command that reads the map says so, and after git-setup `git checkout -m`
// merges it again as a map.
#include "support/GitRepo.h"
#include "support/MapTestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace talvor;
using namespace talvor::test;

namespace {

const std::string AttributesLine = "*.tlv -text diff=tlv merge=tlv";

// The folder GitRepo gives git as HOME: the one that holds the repository.
std::string HomeOf(const GitRepo& repo)
{
    return repo.Path.substr(0, repo.Path.rfind('/'));
}

// How git-setup runs in these tests: in `folder`, with the user's
// configuration in `home` and a PATH that finds git and, unless `path`
// says otherwise, no tlvtool.
RunOptions InFolder(const std::string& folder, const std::string& home, const std::string& path = "/usr/bin:/bin")
{
    RunOptions options;
    options.Folder = folder;
    options.Environment = {"HOME=" + home, "GIT_CONFIG_NOSYSTEM=1", "PATH=" + path};
    return options;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string ToolRealPath()
{
    char resolved[PATH_MAX];
    return ::realpath(TLVTOOL_PATH, resolved) ? resolved : TLVTOOL_PATH;
}

std::string Config(const GitRepo& repo, const std::string& key)
{
    std::string value = repo.Git({"config", "--get", key}).Out;
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// A 4 x 4 map (ring walls, floor at 1,1 1,2 2,1 2,2) with `change` made.
std::string MapWith(const std::function<void(TileGrid&)>& change)
{
    MapFileContents map;
    map.Name = "Bastion";
    map.Tiles = TileGrid::CreateReset(4, 4);
    change(map.Tiles);
    return WriteToString(map);
}

} // namespace

// A clone with the .gitattributes line committed but without the two
// settings: git merges the map as text. Cells 1,1 and 1,2 stand on lines 13
// and 14, next to each other, so changing one on each branch is a text
// conflict, with its first marker where line 13 was.
TEST(GitSetup, ATextMergedMapIsNamedAsSuchThenMergedAgainAsAMap)
{
    GitRepo repo;
    TempFolder outside;
    ASSERT_EQ(::mkdir(repo.File("maps").c_str(), 0755), 0);
    const std::string base = MapWith([](TileGrid&) {});
    WriteFile(repo.File(".gitattributes"), AttributesLine + "\n");
    WriteFile(repo.File("maps/a.tlv"), base);
    WriteFile(outside.File("base.tlv"), base);
    ASSERT_TRUE(repo.Commit("Bastion"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "-b", "art"}).Status, 0);
    WriteFile(repo.File("maps/a.tlv"), MapWith([](TileGrid& cells) { cells.At(1, 2).Ice = true; }));
    ASSERT_TRUE(repo.Commit("Ice"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "main"}).Status, 0);
    WriteFile(repo.File("maps/a.tlv"), MapWith([](TileGrid& cells) { cells.At(1, 1).Lava = true; }));
    ASSERT_TRUE(repo.Commit("Lava"));
    ASSERT_EQ(repo.Git({"merge", "-q", "art"}).Status, 1);
    ASSERT_NE(ReadFile(repo.File("maps/a.tlv")).find("\n<<<<<<< HEAD"), std::string::npos);

    const std::string refusal = "Cannot load \"maps/a.tlv\": the file holds a text merge's conflict markers at line "
                                "13 (git merged it as text; run \"tlvtool git-setup\" once in this clone, then "
                                "\"git checkout -m maps/a.tlv\" to merge it again as a map)";
    const std::string out = outside.File("out.tlv");
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
        std::string Out; // a part of standard output, or empty
    } cases[] = {
        {{"check", "maps/a.tlv"}, 2, "tlvtool: " + refusal + "\n", ""},
        {{"check", "--json", "maps/a.tlv"}, 2, "tlvtool: " + refusal + "\n", "\"line\":13,\"column\":1"},
        {{"diff", outside.File("base.tlv"), "maps/a.tlv"}, 2, "tlvtool: " + refusal + "\n", ""},
        {{"diff", "maps/a.tlv", outside.File("base.tlv")}, 2, "tlvtool: " + refusal + "\n", ""},
        {{"merge", outside.File("base.tlv"), "maps/a.tlv", outside.File("base.tlv"), "-o", out}, 2,
         "tlvtool: " + refusal + "\n", ""},
        {{"merge", outside.File("base.tlv"), outside.File("base.tlv"), "maps/a.tlv", "-o", out}, 2,
         "tlvtool: " + refusal + "\n", ""},
        // textconv shows the file and goes on, as git needs.
        {{"textconv", "maps/a.tlv"}, 0, "tlvtool: warning: not a readable map: " + refusal + "\n",
         "\nnot a readable map: " + refusal + "\n<<<<<<< HEAD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        const ToolRun run = RunTool(c.Args, InFolder(repo.Path, HomeOf(repo)));
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(run.Err, c.Err);
        EXPECT_NE(run.Out.find(c.Out), std::string::npos) << run.Out;
        EXPECT_FALSE(FileExists(out));
    }

    // Set up, the map merges again, as a map: both cells come through.
    const ToolRun setup = RunTool({"git-setup"}, InFolder(repo.File("maps"), HomeOf(repo)));
    ASSERT_EQ(setup.Status, 0) << setup.Err;
    EXPECT_NE(setup.Out.find(repo.Path + "/.gitattributes already has '" + AttributesLine + "'\n"), std::string::npos)
        << setup.Out;
    const ToolRun again = repo.Git({"checkout", "-m", "maps/a.tlv"});
    ASSERT_EQ(again.Status, 0) << again.Err;
    const MapReadResult merged = LoadMapFromPath(repo.File("maps/a.tlv"));
    EXPECT_TRUE(merged.Map.Tiles.At(1, 1).Lava);
    EXPECT_TRUE(merged.Map.Tiles.At(1, 2).Ice);
}

// In a clone: the two settings and the .gitattributes line, added to what
// the file holds and kept byte for byte, found from a folder below the top;
// a second run changes nothing and says so.
TEST(GitSetup, SetsTheCloneUpOnceAndSaysWhatItChanged)
{
    const struct {
        const char* What;
        std::optional<std::string> Attributes; // none: no file
        std::string Expected;
    } cases[] = {
        {"no .gitattributes", std::nullopt, AttributesLine + "\n"},
        {"lines of its own", "*.png binary\n# art\n", "*.png binary\n# art\n" + AttributesLine + "\n"},
        {"no final line end", "*.png binary", "*.png binary\n" + AttributesLine + "\n"},
        {"CR LF line ends", "*.png binary\r\n", "*.png binary\r\n" + AttributesLine + "\r\n"},
        {"the line already", "*.png binary\n  " + AttributesLine + "\r\n*.bmp binary", ""},
    };
    const std::string tool = ToolRealPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        GitRepo repo;
        ASSERT_EQ(::mkdir(repo.File("maps").c_str(), 0755), 0);
        if (c.Attributes)
            WriteFile(repo.File(".gitattributes"), *c.Attributes);
        const std::string expected = c.Expected.empty() ? *c.Attributes : c.Expected;
        const ToolRun first = RunTool({"git-setup"}, InFolder(repo.File("maps"), HomeOf(repo)));
        ASSERT_EQ(first.Status, 0) << first.Err;
        EXPECT_EQ(first.Err, "");
        const std::string attributes = repo.Path + "/.gitattributes";
        EXPECT_EQ(Lines(first.Out),
                  (std::vector<std::string>{
                      "set diff.tlv.textconv to '" + tool + " textconv' in this clone's git configuration",
                      "set merge.tlv.driver to '" + tool + " merge-git %O %A %B %P' in this clone's git configuration",
                      Lines(first.Out).at(2), // the note on PATH, below
                      c.Expected.empty() ? attributes + " already has '" + AttributesLine + "'"
                                         : "added '" + AttributesLine + "' to " + attributes,
                  }));
        EXPECT_EQ(Lines(first.Out).at(2).rfind("git runs this tlvtool by its full path, as PATH finds ", 0), 0u);
        ExpectSameBytes(ReadFile(repo.File(".gitattributes")), expected);
        EXPECT_EQ(Config(repo, "diff.tlv.textconv"), tool + " textconv");
        EXPECT_EQ(Config(repo, "merge.tlv.driver"), tool + " merge-git %O %A %B %P");
        EXPECT_FALSE(FileExists(HomeOf(repo) + "/.gitconfig"));

        const std::string config = ReadFile(repo.File(".git/config"));
        const ToolRun second = RunTool({"git-setup"}, InFolder(repo.Path, HomeOf(repo)));
        ASSERT_EQ(second.Status, 0) << second.Err;
        EXPECT_EQ(Lines(second.Out),
                  (std::vector<std::string>{
                      "diff.tlv.textconv is already '" + tool + " textconv'",
                      "merge.tlv.driver is already '" + tool + " merge-git %O %A %B %P'",
                      Lines(first.Out).at(2),
                      attributes + " already has '" + AttributesLine + "'",
                  }));
        ExpectSameBytes(ReadFile(repo.File(".gitattributes")), expected);
        ExpectSameBytes(ReadFile(repo.File(".git/config")), config);
    }
}

// git is given "tlvtool" when PATH finds this very program (a link in
// ~/.local/bin, say), and otherwise the program's own path, quoted for the
// shell git runs it with; either way git runs it: `git diff` shows cells.
TEST(GitSetup, NamesTlvtoolSoThatGitFindsIt)
{
    TempFolder tools;
    const std::string linked = tools.File("bin");
    const std::string odd = tools.File("tools 'a' $x");
    ASSERT_EQ(::mkdir(linked.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(TLVTOOL_PATH, (linked + "/tlvtool").c_str()), 0);
    WriteFile(odd + "/tlvtool", ReadFile(TLVTOOL_PATH));
    ASSERT_EQ(::chmod((odd + "/tlvtool").c_str(), 0755), 0);
    const struct {
        const char* What;
        std::string Program; // the tlvtool run
        std::string Path;    // PATH, for git-setup and for git
        std::string Word;    // how git's settings name tlvtool
        bool Noted;          // the output says git runs it by its path
    } cases[] = {
        {"on PATH through a link", TLVTOOL_PATH, linked + ":/usr/bin:/bin", "tlvtool", false},
        {"not on PATH, in a folder a shell would split", odd + "/tlvtool", "/usr/bin:/bin",
         "'" + tools.Path + "/tools '\\''a'\\'' $x/tlvtool'", true},
        {"another tlvtool on PATH", odd + "/tlvtool", linked + ":/usr/bin:/bin",
         "'" + tools.Path + "/tools '\\''a'\\'' $x/tlvtool'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        GitRepo repo;
        const ToolRun setup = RunProgram({c.Program, "git-setup"}, InFolder(repo.Path, HomeOf(repo), c.Path));
        ASSERT_EQ(setup.Status, 0) << setup.Err;
        EXPECT_EQ(Config(repo, "diff.tlv.textconv"), c.Word + " textconv");
        EXPECT_EQ(Config(repo, "merge.tlv.driver"), c.Word + " merge-git %O %A %B %P");
        EXPECT_EQ(setup.Out.find("by its full path") != std::string::npos, c.Noted) << setup.Out;
        if (c.Path.rfind(linked, 0) == 0 && c.Noted) {
            EXPECT_NE(setup.Out.find("as PATH finds another one, " + linked + "/tlvtool;"), std::string::npos)
                << setup.Out;
        }

        WriteFile(repo.File("a.tlv"), MapWith([](TileGrid&) {}));
        ASSERT_TRUE(repo.Commit("Bastion"));
        WriteFile(repo.File("a.tlv"), MapWith([](TileGrid& cells) { cells.At(2, 1).Lava = true; }));
        const ToolRun diff = repo.GitWith({"PATH=" + c.Path}, {"diff"});
        ASSERT_EQ(diff.Status, 0) << diff.Err;
        EXPECT_NE(diff.Out.find("\n+2,1 floor"), std::string::npos) << diff.Out;
    }
}

// --global writes the user's configuration, from anywhere, and leaves
// every repository alone; outside a repository without it, nothing is
// written and the status is 2.
TEST(GitSetup, GlobalSetsTheUserUpAndOutsideARepositoryNothingIsWritten)
{
    TempFolder home;
    TempFolder elsewhere;
    const std::string tool = ToolRealPath();
    const ToolRun outside = RunTool({"git-setup"}, InFolder(elsewhere.Path, home.Path));
    EXPECT_EQ(outside.Status, 2);
    EXPECT_EQ(outside.Out, "");
    EXPECT_EQ(outside.Err, "tlvtool: git-setup: \"" + elsewhere.Path
                               + "\" is not in a git repository's work tree; run it in a clone, or with --global "
                                 "for every repository of this user\n");
    const ToolRun extra = RunTool({"git-setup", "maps/a.tlv"}, InFolder(elsewhere.Path, home.Path));
    EXPECT_EQ(extra.Status, 1);
    EXPECT_EQ(FolderEntries(home.Path), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(elsewhere.Path), std::vector<std::string>{});

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ToolRun global = RunTool({"git-setup", "--global"}, InFolder(elsewhere.Path, home.Path));
        ASSERT_EQ(global.Status, 0) << global.Err;
        const std::string done = run == 0 ? "set " : "";
        const std::string where = run == 0 ? "' in this user's git configuration" : "'";
        const std::string is = run == 0 ? " to '" : " is already '";
        EXPECT_NE(global.Out.find(done + "diff.tlv.textconv" + is + tool + " textconv" + where + "\n"), std::string::npos)
            << global.Out;
        EXPECT_NE(global.Out.find(done + "merge.tlv.driver" + is + tool + " merge-git %O %A %B %P" + where + "\n"),
                  std::string::npos)
            << global.Out;
        EXPECT_NE(global.Out.find("each repository's .gitattributes still needs the line '" + AttributesLine + "'"),
                  std::string::npos)
            << global.Out;
        EXPECT_EQ(FolderEntries(elsewhere.Path), std::vector<std::string>{});
    }
    const std::string config = ReadFile(home.File(".gitconfig"));
    EXPECT_NE(config.find("textconv = " + tool + " textconv"), std::string::npos) << config;
    EXPECT_NE(config.find("driver = " + tool + " merge-git %O %A %B %P"), std::string::npos) << config;
}
