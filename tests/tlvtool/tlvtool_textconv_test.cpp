// tlvtool textconv: a map as text for git's diff, log -p, show and blame.
#include "support/GitRepo.h"
#include "support/MapTestSupport.h"
#include "support/MapText.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

using namespace talvor;
using namespace talvor::test;

namespace {

// Every kind of field in words: a wall with a texture outside the list, a
// floor with every option, unknown power-up kinds.
MapText Sample()
{
    MapText map;
    map.Name = "Arena";
    map.Ctf = true;
    map.Cells[0] = "1 1 0 1 0 9 1 1";
    map.Cells[2] = "1 0 0 0 0 0 0 0";
    map.Cells[4] = "0 1 3 1 1 1 1 1 1 1";
    map.Cells[5] = "0 -1 42 0 0 0 0 0 0 0";
    map.Cells[7] = "0 0 0 0 0 0 0 1 0 0";
    return map;
}

const std::vector<std::string> SampleLines = {
    "name: Arena",
    "size: 3 x 3",
    "capture-the-flag: yes",
    "textures: 2",
    "texture 0: rock.bmp",
    "texture 1: sand.bmp",
    "0,0 wall top=sand.bmp north=rock.bmp south=sand.bmp east=rock.bmp west=9 (not in the list) invisible "
    "indestructible",
    "0,1 wall top=rock.bmp north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp indestructible",
    "0,2 wall top=rock.bmp north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp",
    "1,0 wall top=rock.bmp north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp indestructible",
    "1,1 floor top=sand.bmp power-up=3 (Missile) spawn flag team=2 ice lava turret burst",
    "1,2 floor top=-1 (not in the list) power-up=42 (no such power-up)",
    "2,0 wall top=rock.bmp north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp indestructible",
    "2,1 floor top=rock.bmp lava",
    "2,2 wall top=rock.bmp north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp indestructible",
};

} // namespace

// The same lines whatever separates the tokens: CR LF, LF, spaces, TABs.
TEST(TlvtoolTextconv, CellsInWordsWhateverTheLineEnds)
{
    TempFolder folder;
    const std::string path = folder.File("a.tlv");
    for (const char* end : {"\r\n", "\n", " \t "}) {
        MapText map = Sample();
        map.LineEnd = end;
        WriteFile(path, map.Text());
        const ToolRun run = RunTool({"textconv", path});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(Lines(run.Out), SampleLines);
        EXPECT_EQ(run.Err, "");
    }
}

// A file that ended early shows the cells it holds and says where it ended;
// one that is not a map shows what it holds. Both exit 0, so that git goes
// on; a file that cannot be read is refused.
TEST(TlvtoolTextconv, EarlyEndsFilesThatAreNotMapsAndRefusals)
{
    TempFolder folder;
    const std::string path = folder.File("a.tlv");
    MapText shorter = Sample();
    shorter.Cells.resize(5);
    shorter.Cells[4] = "0 1 3";
    WriteFile(path, shorter.Text());
    ToolRun run = RunTool({"textconv", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> expected(SampleLines.begin(), SampleLines.begin() + 10);
    expected.push_back("ended after 4 of 9 cells (the next cell is incomplete)");
    EXPECT_EQ(Lines(run.Out), expected);
    EXPECT_NE(run.Err.find("ended after 4 of 9 cells"), std::string::npos) << run.Err;

    // What git leaves of a text merge of two maps.
    WriteFile(path, "<<<<<<< HEAD\r\n0\t0\t0\t1\r\n=======\r\n0\t0\t1\x1b[2J\r\n>>>>>>> theirs\r\n");
    run = RunTool({"textconv", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 6u) << run.Out;
    EXPECT_EQ(lines[0].rfind("not a readable map: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the file holds a text merge's conflict markers at line 1 "), std::string::npos) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"<<<<<<< HEAD", "0\t0\t0\t1", "=======", "0\t0\t1\\x1B[2J", ">>>>>>> theirs"}));
    EXPECT_NE(run.Err.find("not a readable map"), std::string::npos) << run.Err;

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"textconv", folder.File("none.tlv")}, {"textconv", folder.Path}}) {
        run = RunTool(args);
        EXPECT_EQ(run.Status, 2) << args.back();
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_EQ(RunTool({"textconv"}).Status, 1);
    EXPECT_EQ(RunTool({"textconv", path, path}).Status, 1);
}

// With the README's setup, plain git commands read maps: a one-cell change
// is a one-line change, blame names the commit that changed a cell, and a
// commit that holds something other than a map does not stop `log -p`.
TEST(TlvtoolTextconv, GitDiffLogAndBlameReadMaps)
{
    const GitRepo repo;
    repo.UseTlvtool();
    const std::string arena = repo.File("arena.tlv");
    ASSERT_EQ(RunTool({"new", "30", "20", arena}).Status, 0);
    ASSERT_TRUE(repo.Commit("new arena"));
    MapReadResult map = LoadMapFromPath(arena);
    map.Map.Tiles.At(12, 7).Spawn = true;
    map.Map.Tiles.At(12, 7).Team = true;
    WriteFile(arena, WriteToString(map.Map));

    ToolRun run = repo.Git({"diff", "-U0"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> changed;
    for (const std::string& line : Lines(run.Out))
        if ((line[0] == '-' || line[0] == '+') && line.rfind("---", 0) != 0 && line.rfind("+++", 0) != 0)
            changed.push_back(line);
    EXPECT_EQ(changed, (std::vector<std::string>{"-12,7 floor top=0", "+12,7 floor top=0 spawn team=2"}))
        << run.Out;
    ASSERT_TRUE(repo.Commit("a spawn for team 2"));

    run = repo.Git({"blame", "-s", "arena.tlv"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const ToolRun head = repo.Git({"rev-parse", "--short=8", "HEAD"});
    for (const std::string& line : Lines(run.Out)) {
        if (line.find(" 12,7 floor") != std::string::npos) {
            EXPECT_EQ(line.substr(0, 8), head.Out.substr(0, 8)) << line;
        } else if (line.find(" 12,8 floor") != std::string::npos) {
            EXPECT_NE(line.substr(0, 8), head.Out.substr(0, 8)) << line;
        }
    }

    WriteFile(arena, "<<<<<<< HEAD\nnot a map\n");
    ASSERT_TRUE(repo.Commit("a broken map"));
    run = repo.Git({"log", "-p"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("+not a readable map: "), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("+12,7 floor top=0 spawn team=2"), std::string::npos);
}
