#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

using namespace talvor;
using namespace talvor::test;

namespace {

struct ToolRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

ToolRun Tool(const TempFolder& folder, const std::string& arguments)
{
    const std::string out = folder.File("stdout.txt"), err = folder.File("stderr.txt");
    const std::string command = std::string("'") + TLVTOOL_PATH + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

} // namespace

TEST(Tlvtool, NewWritesTheResetMap)
{
    TempFolder folder;
    const std::string path = folder.File("a.tlv");
    ASSERT_EQ(Tool(folder, "new 4 3 '" + path + "' --name Arena").Status, 0);
    const MapReadResult r = LoadMapFromPath(path);
    EXPECT_EQ(r.Map.Name, "Arena");
    EXPECT_TRUE(SameGrid(r.Map.Tiles, TileGrid::CreateReset(4, 3)));
    EXPECT_TRUE(r.Map.Textures.empty());
    ASSERT_EQ(Tool(folder, "new 1 1 '" + path + "'").Status, 0);
    EXPECT_EQ(LoadMapFromPath(path).Map.Name, "Name");
}

TEST(Tlvtool, UsageErrorsExitOneAndWriteNothing)
{
    TempFolder folder;
    const std::string out = folder.File("x.tlv");
    for (const std::string& args : std::vector<std::string>{"", "frobnicate", "new 0 3 '" + out + "'", "new 3 10000 '" + out + "'",
                                   "new 3 x3 '" + out + "'", "new 3 3", "new 3 3 '" + out + "' --name 'two words'",
                                   "new 3 3 '" + out + "' --name ''", "new 3 3 '" + out + "' --name", "check",
                                   "copy a"}) {
        const ToolRun run = Tool(folder, args);
        EXPECT_EQ(run.Status, 1) << args;
        EXPECT_NE(run.Err.find("Usage:"), std::string::npos) << args;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
    const ToolRun help = Tool(folder, "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
}

TEST(Tlvtool, CheckSummarisesAndWarns)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    WriteFile(path, "Arena 3 3 1 2 rock.bmp sand.bmp\n"
                    "1 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n"
                    "1 0 0 0 5 0 0 1\n0 1 3 1 1 0 0 0 0 0\n0 0 18 0 0 0 0 0 0 0\n"
                    "1 0 0 0 0 0 0 1\n1 2 0 0 0 0 0 1\n1 0 0 0 0 0 0 1\n");
    const ToolRun run = Tool(folder, "check '" + path + "'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    for (const char* line : {"Name: Arena\n", "Size: 3 x 3 (9 cells)\n", "Capture the flag: yes\n", "Textures: 2\n",
                             "Walls: 7\n", "Floor: 2\n", "Power-ups: 2\n", "Player spawns: 1\n", "Flag spawns: 1\n",
                             "warning: 2 cells have a texture index outside the texture list (0 to 1); first at cell (1, 0)\n",
                             "warning: 1 cell has a power-up kind outside 0 to 17; first at cell (1, 2)\n"})
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n--- got:\n" << run.Out;
}

TEST(Tlvtool, ExitStatusesForRefusedAndShortFiles)
{
    TempFolder folder;
    const std::string good = folder.File("good.tlv"), bad = folder.File("bad.tlv"), shortFile = folder.File("short.tlv");
    ASSERT_EQ(Tool(folder, "new 5 5 '" + good + "'").Status, 0);
    WriteFile(bad, "N 5 five 0 0");
    const std::string goodBytes = ReadFile(good);
    WriteFile(shortFile, goodBytes.substr(0, goodBytes.size() - 30));

    ToolRun run = Tool(folder, "check '" + bad + "'");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("map height"), std::string::npos) << run.Err;
    EXPECT_EQ(Tool(folder, "check '" + folder.File("none.tlv") + "'").Status, 2);
    EXPECT_EQ(Tool(folder, "copy '" + bad + "' '" + folder.File("out.tlv") + "'").Status, 2);
    EXPECT_EQ(ReadFile(folder.File("out.tlv")), "");

    run = Tool(folder, "check '" + shortFile + "'");
    EXPECT_EQ(run.Status, 3);
    EXPECT_NE(run.Err.find("ended after 23 of 25 cells"), std::string::npos) << run.Err;
    run = Tool(folder, "copy '" + shortFile + "' '" + folder.File("copy.tlv") + "'");
    EXPECT_EQ(run.Status, 3);
    EXPECT_EQ(ReadFile(folder.File("copy.tlv")), goodBytes); // the missing cells are reset ones

    // copy of a file in another layout writes the editor's form.
    WriteFile(bad, "N 1 1 0 0 1 0 0 0 0 0 0 1");
    EXPECT_EQ(Tool(folder, "copy '" + bad + "' '" + folder.File("c2.tlv") + "'").Status, 0);
    EXPECT_EQ(ReadFile(folder.File("c2.tlv")), "N\r\n1\r\n1\r\n0\r\n\r\n0\r\n\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n");
}
