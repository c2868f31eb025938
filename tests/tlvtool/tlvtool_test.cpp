#include "support/MapTestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace talvor;
using namespace talvor::test;

TEST(Tlvtool, NewWritesTheResetMap)
{
    TempFolder folder;
    const std::string path = folder.File("a.tlv");
    ASSERT_EQ(RunTool({"new", "4", "3", path, "--name", "Arena"}).Status, 0);
    const MapReadResult r = LoadMapFromPath(path);
    EXPECT_EQ(r.Map.Name, "Arena");
    EXPECT_TRUE(SameGrid(r.Map.Tiles, TileGrid::CreateReset(4, 3)));
    EXPECT_TRUE(r.Map.Textures.empty());
    ASSERT_EQ(RunTool({"new", "1", "1", path}).Status, 0);
    EXPECT_EQ(LoadMapFromPath(path).Map.Name, "Name");
    EXPECT_FALSE(LoadMapFromPath(path).Map.CaptureTheFlag);

    // Capture-the-flag and textures, in the order given; a texture is named
    // as Texture > Add names a file, without its folder.
    ASSERT_EQ(RunTool({"new", "3", "3", path, "--texture", "rock.bmp", "--ctf", "--texture", "r\xe9.bmp", "--texture",
                       "art/walls/rock.bmp"})
                  .Status,
              0);
    const MapReadResult made = LoadMapFromPath(path);
    EXPECT_TRUE(made.Map.CaptureTheFlag);
    ASSERT_EQ(made.Map.Textures.size(), 3u);
    EXPECT_EQ(made.Map.Textures[0], "rock.bmp");
    EXPECT_EQ(made.Map.Textures[1], "r\xe9.bmp");
    EXPECT_EQ(made.Map.Textures[2], "rock.bmp");
    EXPECT_TRUE(SameGrid(made.Map.Tiles, TileGrid::CreateReset(3, 3)));
    for (const std::string& texture : {std::string("textures/"), std::string("art/two words.bmp"), std::string(),
                                       std::string(256, 't')}) {
        const ToolRun run = RunTool({"new", "3", "3", folder.File("t.tlv"), "--texture", texture});
        EXPECT_EQ(run.Status, 1) << texture;
        EXPECT_EQ(run.Err.rfind("tlvtool: cannot add the texture \"" + texture + "\"", 0), 0u) << run.Err;
    }
    EXPECT_EQ(RunTool({"new", "3", "3", folder.File("t.tlv"), "--texture", std::string(255, 't')}).Status, 0);
    // A name takes one argument: the next is OUT, not a second name.
    ASSERT_EQ(RunTool({"new", "3", "3", "--texture", "a.bmp", folder.File("u.tlv")}).Status, 0);
    EXPECT_EQ(LoadMapFromPath(folder.File("u.tlv")).Map.Textures.size(), 1u);
}

// The name rule over every byte that ends a name; a zero byte cannot reach
// a program's arguments, so it is not among them.
TEST(Tlvtool, NewRefusesNamesThatWouldNotReadBack)
{
    TempFolder folder;
    const std::string out = folder.File("x.tlv");
    for (const auto& [what, byte] : BytesThatEndAName()) {
        if (byte == '\0')
            continue;
        SCOPED_TRACE(what);
        const ToolRun run = RunTool({"new", "3", "3", out, "--name", "My" + std::string(1, byte) + "Map"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("white space"), std::string::npos) << run.Err;
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
    }
    EXPECT_EQ(RunTool({"new", "3", "3", out, "--name", std::string(256, 'n')}).Status, 1);
    ASSERT_EQ(RunTool({"new", "3", "3", out, "--name", std::string(255, 'n')}).Status, 0);
    EXPECT_EQ(LoadMapFromPath(out).Map.Name, std::string(255, 'n'));
}

// A usage error is short: what is wrong, and where the command's help is.
TEST(Tlvtool, UsageErrorsExitOneAndWriteNothing)
{
    TempFolder folder;
    const std::string out = folder.File("x.tlv");
    struct Case {
        std::vector<std::string> Args;
        std::string HelpOf; // the command whose help the error points to
    };
    const std::vector<Case> usageErrors = {
        {{}, ""}, {{"frobnicate"}, ""}, {{"--frobnicate"}, ""}, {{"help", "frobnicate"}, ""},
        {{"new", "0", "3", out}, "new"}, {{"new", "3", "10000", out}, "new"}, {{"new", "3", "x3", out}, "new"},
        {{"new", "3", "3"}, "new"}, {{"new", "3", "3", out, "--name", "two words"}, "new"},
        {{"new", "3", "3", out, "--name", ""}, "new"}, {{"new", "3", "3", out, "--name"}, "new"},
        {{"new", "3", "3", out, "--frobnicate"}, "new"},
        {{"check"}, "check"}, {{"copy", "a"}, "copy"}, {{"diff", "a"}, "diff"}, {{"resize", "a"}, "resize"},
        {{"diff-git", "a"}, "diff-git"}, {{"diff", "-", "-"}, "diff"},
        {{"merge", "-", "b", "-", "-o", out}, "merge"}, {{"textconv", "-", "-"}, "textconv"},
        // --select: past the 32-bit range, a part missing, malformed, negative.
        {{"render", "m.tlv", "o.png", "--select", "2147483648,0"}, "render"},
        {{"render", "m.tlv", "o.png", "--select", "1,"}, "render"},
        {{"render", "m.tlv", "o.png", "--select", ",1"}, "render"},
        {{"render", "m.tlv", "o.png", "--select", "1,2,3"}, "render"},
        {{"render", "m.tlv", "o.png", "--select", "-1,0"}, "render"},
        {{"render", "m.tlv", "o.png", "--select", "1"}, "render"},
        {{"render", "m.tlv", "o.png", "--select", "0x1,2"}, "render"},
        {{"render", "m.tlv", "o.png", "--select"}, "render"}};
    for (const Case& c : usageErrors) {
        const ToolRun run = RunTool(c.Args);
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        const std::string tryHelp = "Try 'tlvtool " + (c.HelpOf.empty() ? "" : c.HelpOf + " ") + "--help'.\n";
        ASSERT_GE(run.Err.size(), tryHelp.size()) << run.Err;
        EXPECT_EQ(run.Err.substr(run.Err.size() - tryHelp.size()), tryHelp) << run.Err;
        EXPECT_LE(std::count(run.Err.begin(), run.Err.end(), '\n'), 3) << run.Err;
        EXPECT_EQ(run.Err.rfind("tlvtool: ", 0), 0u) << run.Err;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

// The whole help, each command's alone, and the version, on stdout with 0.
TEST(Tlvtool, HelpAndVersion)
{
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
    EXPECT_NE(help.Out.find("  tlvtool render FILE OUT.png"), std::string::npos);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "--help"}, {"check", "a.tlv", "--frobnicate", "--help"}, {"help", "check"}, {"check", "-h"}}) {
        const ToolRun run = RunTool(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out.rfind("Usage:\n  tlvtool check FILE...", 0), 0u) << run.Out;
        EXPECT_EQ(run.Out.find("tlvtool render"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find("Exit status"), std::string::npos) << run.Out;
    }
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "tlvtool " TALVOR_VERSION "\n");
}

TEST(Tlvtool, CheckSummarisesAndWarns)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    WriteFile(path, "Arena 3 3 1 2 rock.bmp sand.bmp\n"
                    "1 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n"
                    "1 0 0 0 5 0 0 1\n0 1 3 1 1 0 0 0 0 0\n0 0 18 0 0 0 0 0 0 0\n"
                    "1 0 0 0 0 0 0 1\n1 2 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n");
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, path + ": summary: Arena, 3 x 3 cells, capture-the-flag, 2 textures, 7 walls, 2 floor cells, "
                              "2 power-ups, 1 player spawn, 1 flag spawn\n"
                       + path + ":1,0: texture-index: a texture index outside the texture list (0 to 1)\n"
                       + path + ":2,1: texture-index: a texture index outside the texture list (0 to 1)\n"
                       + path + ":1,2: power-up-kind: a power-up kind outside 0 to 17\n"
                       + path + ": team-without-flag-spawn: the capture-the-flag map has no flag spawn for team 2\n"
                       + path + ": team-without-player-spawn: the capture-the-flag map has no player spawn for team 2\n");
}

TEST(Tlvtool, ExitStatusesForRefusedAndShortFiles)
{
    TempFolder folder;
    const std::string good = folder.File("good.tlv"), bad = folder.File("bad.tlv"), shortFile = folder.File("short.tlv");
    ASSERT_EQ(RunTool({"new", "5", "5", good}).Status, 0);
    WriteFile(bad, "N 5 five 0 0");
    const std::string goodBytes = ReadFile(good);
    WriteFile(shortFile, goodBytes.substr(0, goodBytes.size() - 30));

    ToolRun run = RunTool({"check", bad});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("map height"), std::string::npos) << run.Err;
    EXPECT_EQ(RunTool({"check", folder.File("none.tlv")}).Status, 2);
    EXPECT_EQ(RunTool({"copy", bad, folder.File("out.tlv")}).Status, 2);
    EXPECT_EQ(ReadFile(folder.File("out.tlv")), "");

    run = RunTool({"check", shortFile});
    EXPECT_EQ(run.Status, 3);
    EXPECT_NE(run.Err.find("ended after 23 of 25 cells"), std::string::npos) << run.Err;
    run = RunTool({"copy", shortFile, folder.File("copy.tlv")});
    EXPECT_EQ(run.Status, 3);
    ExpectSameBytes(ReadFile(folder.File("copy.tlv")), goodBytes); // the missing cells are reset ones

    // copy of a file in another layout writes the editor's form.
    WriteFile(bad, "N 1 1 0 0 1 0 0 0 0 0 0 1");
    EXPECT_EQ(RunTool({"copy", bad, folder.File("c2.tlv")}).Status, 0);
    ExpectSameBytes(ReadFile(folder.File("c2.tlv")), "N\r\n1\r\n1\r\n0\r\n\r\n0\r\n\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n");
}

// copy and resize read IN from standard input for "-", with the exit
// statuses of a file.
TEST(Tlvtool, CopyAndResizeReadStandardInput)
{
    TempFolder folder;
    const std::string map = folder.File("m.tlv"), out = folder.File("out.tlv");
    ASSERT_EQ(RunTool({"new", "5", "4", map, "--name", "Piped"}).Status, 0);
    const std::string bytes = ReadFile(map);
    RunOptions piped;
    struct Case {
        std::vector<std::string> Args;
        std::string Input;
        int Status;
        std::string Err; // a part of it
    };
    const Case cases[] = {
        {{"copy", "-", out}, bytes, 0, ""},
        {{"resize", "-", out, "5", "4"}, bytes, 0, ""},
        {{"copy", "-", out}, bytes.substr(0, bytes.size() - 10), 3, "\"<stdin>\" ended after 19 of 20 cells"},
        {{"resize", "-", out, "5", "4"}, "N 5 x", 2, "Cannot load \"<stdin>\", line 1, column 5"},
        {{"copy", "-", out}, "", 2, "Cannot load \"<stdin>\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args) + " " + std::to_string(c.Input.size()));
        std::remove(out.c_str());
        piped.Input = c.Input;
        const ToolRun run = RunTool(c.Args, piped);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        if (c.Status == 0)
            ExpectSameBytes(ReadFile(out), bytes);
        EXPECT_EQ(ReadFile(out).empty(), c.Status == 2);
    }
}

TEST(Tlvtool, NewMapsGetNoTextureWarningButOtherIndicesDo)
{
    TempFolder folder;
    const std::string path = folder.File("b.tlv");
    ASSERT_EQ(RunTool({"new", "12", "8", path}).Status, 0);
    ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.find("texture-index"), std::string::npos) << run.Out;
    // Index 0 with an empty list is how a map starts; any other index is suspect.
    WriteFile(path, "N 2 1 0 0 1 0 0 0 0 0 0 1 1 0 0 3 0 0 0 1");
    run = RunTool({"check", path});
    EXPECT_NE(run.Out.find(path + ":1,0: texture-index: a texture index other than 0 but the texture list is empty\n"),
              std::string::npos)
        << run.Out;
}

// A name can hold any byte but white space: escape sequences in it must not
// reach the terminal. Valid UTF-8 is shown as it is.
TEST(Tlvtool, ControlBytesInNamesAreShownEscaped)
{
    TempFolder folder;
    const std::string path = folder.File("esc.tlv");
    WriteFile(path, "E\x1b]0;x\x07\x1b[2J\xc3\xa9\xc2\x9b\x9b 1 1 0 0 1 0 0 0 0 0 0 1");
    ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(": summary: E\\x1B]0;x\\x07\\x1B[2J\xc3\xa9\\xC2\\x9B\\x9B, 1 x 1 cells"), std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
    // Messages about files escape them too: a path and a token in it.
    const std::string odd = folder.File("odd\x1b[2J.tlv");
    WriteFile(odd, "N 3 x\x1b[2J 0 0");
    run = RunTool({"check", odd});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("odd\\x1B[2J.tlv"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find('\x1b'), std::string::npos) << run.Err;
}

TEST(Tlvtool, FailedWriteToStandardOutputIsAnError)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    ASSERT_EQ(RunTool({"new", "5", "5", path}).Status, 0);
    RunOptions toFullDevice;
    toFullDevice.StandardOutput = "/dev/full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", path}, {"--help"}}) {
        const ToolRun run = RunTool(args, toFullDevice);
        EXPECT_EQ(run.Status, 2) << args[0];
        EXPECT_NE(run.Err.find("cannot write the output: No space left on device"), std::string::npos) << run.Err;
    }
}

// copy and resize write OUT as they read IN: a cell refused at the end of
// a file larger than a batch of cells, when much of OUT has been written,
// still leaves OUT (or IN, when it is OUT) as it was, with no temporary
// file left, and IN's refusal is what is said even when OUT is refused too.
TEST(Tlvtool, CopyAndResizeRefusedLateLeaveOutAsItWas)
{
    TempFolder folder;
    const std::string good = folder.File("good.tlv"), bad = folder.File("bad.tlv"), out = folder.File("out.tlv");
    ASSERT_EQ(RunTool({"new", "300", "300", good}).Status, 0);
    const std::string goodBytes = ReadFile(good);
    std::string badBytes = goodBytes;
    const std::size_t last = badBytes.rfind("\r\n1\t");
    ASSERT_NE(last, std::string::npos);
    badBytes[last + 2] = 'x';
    const std::string kept = "kept\r\n";
    const std::string inFolder = folder.File("sub");
    ASSERT_EQ(::mkdir(inFolder.c_str(), 0755), 0);
    struct Case {
        std::vector<std::string> Args;
        std::string Untouched; // the file that must keep its bytes
    };
    const Case cases[] = {
        {{"copy", bad, out}, out},
        {{"resize", bad, out, "200", "310", "--anchor", "center", "--move-ring"}, out},
        {{"copy", bad, bad}, bad},
        {{"resize", bad, bad, "300", "300"}, bad},
        {{"copy", bad, inFolder}, bad},
        {{"resize", bad, inFolder, "9", "9"}, bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        WriteFile(bad, badBytes);
        WriteFile(out, kept);
        const ToolRun run = RunTool(c.Args);
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find("Cell (299, 299)"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("folder"), std::string::npos) << run.Err;
        ExpectSameBytes(ReadFile(c.Untouched), c.Untouched == out ? kept : badBytes);
        EXPECT_TRUE(TemporaryFiles(folder).empty()) << ::testing::PrintToString(TemporaryFiles(folder));
    }

    // In place, a good file is read whole while its replacement is written:
    // LF line ends become the editor's CR LF.
    std::string lf;
    for (const char c : goodBytes)
        if (c != '\r')
            lf += c;
    WriteFile(bad, lf);
    ASSERT_EQ(RunTool({"copy", bad, bad}).Status, 0);
    ExpectSameBytes(ReadFile(bad), goodBytes);
    ASSERT_EQ(RunTool({"resize", good, out, "310", "290", "--anchor", "se"}).Status, 0);
    const std::string resized = ReadFile(out);
    ASSERT_EQ(RunTool({"resize", good, good, "310", "290", "--anchor", "se"}).Status, 0);
    ExpectSameBytes(ReadFile(good), resized);
}
