// `tlvtool render`: the map drawn by the view's rules, without a display.
#include "mapview/MapColours.h"
#include "mapview/DiffImage.h"
#include "mapview/MapRender.h"
#include "support/MapTestSupport.h"
#include "support/PngTestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace talvor;
using namespace talvor::test;

TEST(Render, CommandLineWithoutDisplay)
{
    TempFolder folder;
    const std::string map = folder.File("m.tlv"), png = folder.File("m.png");
    RunOptions noDisplay;
    noDisplay.Unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    auto tool = [&](const std::vector<std::string>& args) { return RunTool(args, noDisplay).Status; };
    ASSERT_EQ(tool({"new", "12", "7", map}), 0);
    EXPECT_EQ(tool({"render", map, png, "--cell", "3", "--grid", "--select", "2,3"}), 0);
    const std::string bytes = ReadFile(png);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\x24\0\0\0\x15", 8)); // 36 x 21
    // The image ends with the standard IEND chunk, its checksum included.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));

    // Refusals: image too large (usage), selection outside, a refused file.
    EXPECT_EQ(tool({"render", map, folder.File("big.png"), "--cell", "2000"}), 1);
    EXPECT_EQ(tool({"render", map, folder.File("sel.png"), "--select", "12,0"}), 1);
    WriteFile(folder.File("bad.tlv"), "N 0 0 0 0");
    EXPECT_EQ(tool({"render", folder.File("bad.tlv"), folder.File("bad.png")}), 2);
    EXPECT_EQ(ReadFile(folder.File("big.png")) + ReadFile(folder.File("sel.png")) + ReadFile(folder.File("bad.png")), "");
    // An early-ended file still renders, with the warning and status 3.
    const std::string whole = ReadFile(map);
    WriteFile(folder.File("short.tlv"), whole.substr(0, whole.size() - 40));
    EXPECT_EQ(tool({"render", folder.File("short.tlv"), folder.File("short.png")}), 3);
    EXPECT_FALSE(ReadFile(folder.File("short.png")).empty());
}

// Several maps into a folder, each named after its map, drawn at 8 pixels
// a cell; --problems frames the cells check lists; the worst status.
TEST(Render, ManyMapsIntoAFolderWithTheirProblems)
{
    TempFolder folder;
    const std::string maps = folder.File("maps"), out = folder.File("out");
    ASSERT_EQ(::mkdir(maps.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    const std::string arena = maps + "/arena.tlv", duel = folder.File("duel.tlv"), shortMap = folder.File("short"),
                      bad = folder.File("bad.tlv");
    ASSERT_EQ(RunTool({"new", "12", "7", arena}).Status, 0);
    MapReadResult withProblems = LoadMapFromPath(arena);
    withProblems.Map.Tiles.At(2, 3).PowerType = 30;
    withProblems.Map.Tiles.At(5, 3).Spawn = true;
    WriteFile(duel, WriteToString(withProblems.Map));
    const std::string whole = ReadFile(arena);
    WriteFile(shortMap, whole.substr(0, whole.size() - 40));
    WriteFile(bad, "N 0 0 0 0");
    ToolRun run = RunTool({"render", arena, duel, shortMap, bad, "--out-dir", out, "--problems"});
    EXPECT_EQ(run.Status, 2) << run.Err;
    std::vector<std::string> images = FolderEntries(out);
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{"arena.png", "duel.png", "short.png"}));
    EXPECT_NE(run.Err.find("Cannot load \"" + bad + "\""), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("\"" + shortMap + "\" ended after"), std::string::npos) << run.Err;

    const Rgb magenta {255, 0, 255}, black {0, 0, 0}, blue {0, 0, 255};
    const RgbImage marked = ReadPng(out + "/duel.png");
    ASSERT_EQ(marked.Width, 96);
    ASSERT_EQ(marked.Height, 56);
    EXPECT_EQ(PixelAt(marked, 16, 24), magenta); // (2, 3): power-up kind 30, framed
    EXPECT_EQ(PixelAt(marked, 17, 25), magenta);
    EXPECT_EQ(PixelAt(marked, 19, 27), (Rgb {192, 220, 192})); // inside: a power-up spawn
    EXPECT_EQ(PixelAt(marked, 44, 28), blue);  // (5, 3): a player spawn, no problem
    EXPECT_EQ(PixelAt(marked, 40, 24), blue);
    // The map without a player spawn has no cell to mark.
    const RgbImage plain = ReadPng(out + "/arena.png");
    ASSERT_EQ(plain.Width, 96);
    EXPECT_EQ(PixelAt(plain, 16, 24), black);
    // Where the cells stop standing one a line, the first cell so read is
    // marked as check lists it: (0, 1), whose line lacks a field.
    const std::string offLines = folder.File("off.tlv");
    WriteFile(offLines, "Off\r\n3\r\n3\r\n0\r\n\r\n0\r\n\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n1\t0\t0\t0\t0\t0\t1\r\n"
                        "1\t0\t0\t0\t0\t0\t0\t1\r\n");
    run = RunTool({"render", offLines, "--out-dir", out, "--problems"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    const RgbImage off = ReadPng(out + "/off.png");
    ASSERT_EQ(off.Width, 24);
    EXPECT_EQ(PixelAt(off, 0, 8), magenta);
    EXPECT_NE(PixelAt(off, 0, 0), magenta);

    // Refused before anything is read or written.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"render", arena, folder.File("arena.tlv"), "--out-dir", out},
             {"render", arena, "-", "--out-dir", out},
             {"render", arena, "--out-dir", out, "--select", "1,1"},
             {"render", "--out-dir", out},
             {"render", arena, duel, folder.File("x.png")}}) {
        WriteFile(folder.File("arena.tlv"), whole);
        run = RunTool(args);
        EXPECT_EQ(run.Status, 1) << ::testing::PrintToString(args) << run.Err;
    }

    // DIR is made where the folder it would be in exists, with the mode
    // mkdir gives; otherwise nothing is made and the message says why.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const struct {
        const char* What;
        std::string Dir;
        int Status;
        std::string Err; // what the message says of DIR
    } folders[] = {
        {"made", folder.File("made"), 0, ""},
        {"made, with a slash at its end", folder.File("slashed") + "/", 0, ""},
        {"its folder missing", folder.File("none") + "/png", 2, "\": the folder does not exist, nor does the folder it would be made in"},
        {"under a file", duel + "/png", 2, "\": the folder does not exist, and the path to it passes through a file"},
        {"a file", duel, 2, "\": it is not a folder"},
    };
    for (const auto& c : folders) {
        SCOPED_TRACE(c.What);
        run = RunTool({"render", arena, "--out-dir", c.Dir});
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        struct stat made {};
        if (c.Status == 0) {
            EXPECT_EQ(run.Err, "");
            ASSERT_EQ(::stat(c.Dir.c_str(), &made), 0);
            EXPECT_TRUE(S_ISDIR(made.st_mode));
            EXPECT_EQ(made.st_mode & 07777, 0777 & ~mask);
            EXPECT_EQ(FolderEntries(c.Dir), std::vector<std::string>{"arena.png"});
        } else {
            EXPECT_NE(run.Err.find("Cannot write images into \"" + c.Dir + c.Err), std::string::npos) << run.Err;
        }
    }
    EXPECT_NE(::access(folder.File("none").c_str(), F_OK), 0);
    EXPECT_EQ(ReadFile(duel), WriteToString(withProblems.Map));
}

// A map from standard input, and never an image over the file it came from.
TEST(Render, StandardInput)
{
    TempFolder folder;
    const std::string map = folder.File("m.tlv"), png = folder.File("m.png");
    ASSERT_EQ(RunTool({"new", "12", "7", map}).Status, 0);
    RunOptions piped;
    piped.Input = ReadFile(map);
    ToolRun run = RunTool({"render", "-", png, "--cell", "2"}, piped);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadPng(png).Width, 24);
    RunOptions redirected;
    redirected.InputFile = map;
    const std::string before = ReadFile(map);
    run = RunTool({"render", "-", map}, redirected);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("it is the map being rendered"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(map), before);
}
