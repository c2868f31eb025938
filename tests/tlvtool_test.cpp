/*
 * Runs the tlvtool program through RunTool and judges it from outside: by its exit status, what it
 * prints on each stream and the files it leaves. Each test has its own TempFolder; maps come from
 * the new command or are written as text, then go through check or copy, or are read back. The
 * tests pin four statuses: 0 for success, even when check reports problems; 1 for usage errors; 2
 * for refused input or output that cannot be written; 3 for a map that ends early but is still
 * processed.
 */
#include "MapTestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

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
    // Writes over the map of the first run, so the name read back must come from this one: without
    // --name it is "Name".
    ASSERT_EQ(RunTool({"new", "1", "1", path}).Status, 0);
    EXPECT_EQ(LoadMapFromPath(path).Map.Name, "Name");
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
        // Checked inside the loop, while no run has succeeded yet: a refused name must leave
        // neither the map nor a partial file behind.
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
    }
    EXPECT_EQ(RunTool({"new", "3", "3", out, "--name", std::string(256, 'n')}).Status, 1);
    ASSERT_EQ(RunTool({"new", "3", "3", out, "--name", std::string(255, 'n')}).Status, 0);
    EXPECT_EQ(LoadMapFromPath(out).Map.Name, std::string(255, 'n'));
}

TEST(Tlvtool, UsageErrorsExitOneAndWriteNothing)
{
    TempFolder folder;
    const std::string out = folder.File("x.tlv");
    const std::vector<std::vector<std::string>> usageErrors = {
        {}, {"frobnicate"}, {"new", "0", "3", out}, {"new", "3", "10000", out}, {"new", "3", "x3", out}, {"new", "3", "3"},
        {"new", "3", "3", out, "--name", "two words"}, {"new", "3", "3", out, "--name", ""}, {"new", "3", "3", out, "--name"},
        {"check"}, {"copy", "a"},
        // --select: past the 32-bit range, a part missing, malformed, negative.
        {"render", "m.tlv", "o.png", "--select", "2147483648,0"}, {"render", "m.tlv", "o.png", "--select", "1,"},
        {"render", "m.tlv", "o.png", "--select", ",1"}, {"render", "m.tlv", "o.png", "--select", "1,2,3"},
        {"render", "m.tlv", "o.png", "--select", "-1,0"}, {"render", "m.tlv", "o.png", "--select", "1"},
        {"render", "m.tlv", "o.png", "--select", "0x1,2"}, {"render", "m.tlv", "o.png", "--select"}};
    for (const std::vector<std::string>& args : usageErrors) {
        const ToolRun run = RunTool(args);
        const std::string shown = ::testing::PrintToString(args);
        EXPECT_EQ(run.Status, 1) << shown;
        EXPECT_NE(run.Err.find("Usage:"), std::string::npos) << shown;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
    // Help that was asked for is a result: it goes to standard output with status 0, unlike the
    // usage text above.
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
}

TEST(Tlvtool, CheckSummarisesAndWarns)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    // Cells are stored column by column: counting from 0, cell i is at x = i / 3, y = i % 3. Cell
    // 3, with texture index 5, is 1,0 and cell 7, with index 2, is 2,1; two textures allow only 0
    // and 1. Cell 5 holds power-up kind 18, hence the problem at 1,2.
    WriteFile(path, "Arena 3 3 1 2 rock.bmp sand.bmp\n"
                    "1 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n"
                    "1 0 0 0 5 0 0 1\n0 1 3 1 1 0 0 0 0 0\n0 0 18 0 0 0 0 0 0 0\n"
                    "1 0 0 0 0 0 0 1\n1 2 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n");
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    for (const char* line : {"Name: Arena\n", "Size: 3 x 3 (9 cells)\n", "Capture the flag: yes\n", "Textures: 2\n",
                             "Walls: 7\n", "Floor: 2\n", "Power-ups: 2\n", "Player spawns: 1\n", "Flag spawns: 1\n",
                             "problem: 2 cells have a texture index outside the texture list (0 to 1): 1,0 2,1\n",
                             "problem: 1 cell has a power-up kind outside 0 to 17: 1,2\n"})
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n--- got:\n" << run.Out;
}

TEST(Tlvtool, ExitStatusesForRefusedAndShortFiles)
{
    TempFolder folder;
    const std::string good = folder.File("good.tlv"), bad = folder.File("bad.tlv"), shortFile = folder.File("short.tlv");
    ASSERT_EQ(RunTool({"new", "5", "5", good}).Status, 0);
    WriteFile(bad, "N 5 five 0 0");
    const std::string goodBytes = ReadFile(good);
    // A border wall takes 17 bytes in this form: eight digits, seven tabs and CR LF. Cutting 30
    // bytes removes the last cell and 13 bytes of the one before, so 23 of the 25 cells stay
    // whole.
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
    // The copy is written although the status is 3, so a nonzero status does not by itself mean
    // that there is no output.
    EXPECT_EQ(run.Status, 3);
    ExpectSameBytes(ReadFile(folder.File("copy.tlv")), goodBytes); // the missing cells are reset ones

    // copy of a file in another layout writes the editor's form.
    WriteFile(bad, "N 1 1 0 0 1 0 0 0 0 0 0 1");
    EXPECT_EQ(RunTool({"copy", bad, folder.File("c2.tlv")}).Status, 0);
    ExpectSameBytes(ReadFile(folder.File("c2.tlv")), "N\r\n1\r\n1\r\n0\r\n\r\n0\r\n\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n");
}

TEST(Tlvtool, NewMapsGetNoTextureWarningButOtherIndicesDo)
{
    TempFolder folder;
    const std::string path = folder.File("b.tlv");
    ASSERT_EQ(RunTool({"new", "12", "8", path}).Status, 0);
    ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0);
    // The search is case-sensitive: the summary's own line starts with a capital, as in "Textures:
    // 2", and does not match.
    EXPECT_EQ(run.Out.find("texture"), std::string::npos) << run.Out;
    // Index 0 with an empty list is how a map starts; any other index is suspect.
    WriteFile(path, "N 2 1 0 0 1 0 0 0 0 0 0 1 1 0 0 3 0 0 0 1");
    run = RunTool({"check", path});
    EXPECT_NE(run.Out.find("problem: 1 cell has a texture index other than 0 but the texture list is empty: 1,0\n"),
              std::string::npos)
        << run.Out;
}

// A name can hold any byte but white space: escape sequences in it must not
// reach the terminal. Valid UTF-8 is shown as it is.
TEST(Tlvtool, ControlBytesInNamesAreShownEscaped)
{
    TempFolder folder;
    const std::string path = folder.File("esc.tlv");
    // ESC and BEL are control bytes and get escaped. C3 A9 is a valid printable character and
    // stays. C2 9B is valid UTF-8 but encodes the control character U+009B, so both its bytes are
    // escaped; the last 9B alone is not valid UTF-8.
    WriteFile(path, "E\x1b]0;x\x07\x1b[2J\xc3\xa9\xc2\x9b\x9b 1 1 0 0 1 0 0 0 0 0 0 1");
    ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("Name: E\\x1B]0;x\\x07\\x1B[2J\xc3\xa9\\xC2\\x9B\\x9B\n"), std::string::npos) << run.Out;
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
    // On Linux every write to this device fails with ENOSPC. Output may sit in a buffer until it
    // is flushed, so the failure can show as late as the end of the run.
    toFullDevice.StandardOutput = "/dev/full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", path}, {"--help"}}) {
        const ToolRun run = RunTool(args, toFullDevice);
        EXPECT_EQ(run.Status, 2) << args[0];
        EXPECT_NE(run.Err.find("cannot write the output: No space left on device"), std::string::npos) << run.Err;
    }
}
