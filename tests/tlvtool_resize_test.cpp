// tlvtool resize: the old cells placed by the anchor, the rest empty floor.
#include "MapTestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

using namespace talvor;
using namespace talvor::test;

namespace {

// A 3 x 2 map of distinct cells, with a name, capture-the-flag and textures.
MapFileContents SmallMap()
{
    MapFileContents map;
    map.Name = "Arena";
    map.CaptureTheFlag = true;
    map.Textures.push_back("rock.bmp");
    map.Textures.push_back("sand.bmp");
    map.Tiles = RandomStorableGrid(3, 2, 15);
    return map;
}

// Each new cell is the old cell (x - dx, y - dy) where that lies in the old
// map, else empty floor; with a ring, the new border is the reset walls.
void ExpectPlaced(const TileGrid& old, const TileGrid& resized, std::int32_t dx, std::int32_t dy, bool ring)
{
    for (std::int32_t x = 0; x < resized.Width(); ++x)
        for (std::int32_t y = 0; y < resized.Height(); ++y) {
            const bool border = x == 0 || y == 0 || x == resized.Width() - 1 || y == resized.Height() - 1;
            TTile expected;
            if (ring && border) {
                expected.Wall = expected.Indes = true;
            } else if (old.Contains(x - dx, y - dy)) {
                expected = old.At(x - dx, y - dy);
            }
            EXPECT_TRUE(resized.At(x, y) == expected) << "cell " << x << "," << y;
        }
}

} // namespace

TEST(TlvtoolResize, EachAnchorGrowingAndShrinking)
{
    // Offsets written out: growing 3 x 2 to 6 x 5 leaves 3 more each way
    // (centred: 1); shrinking to 2 x 1 leaves -1 (centred: floor(-1/2) = -1).
    struct Case {
        const char* Anchor;
        std::int32_t GrowX, GrowY, ShrinkX, ShrinkY;
    };
    const Case cases[] = {
        {"nw", 0, 0, 0, 0},  {"n", 1, 0, -1, 0},     {"ne", 3, 0, -1, 0},
        {"w", 0, 1, 0, -1},  {"center", 1, 1, -1, -1}, {"e", 3, 1, -1, -1},
        {"sw", 0, 3, 0, -1}, {"s", 1, 3, -1, -1},    {"se", 3, 3, -1, -1},
    };
    TempFolder folder;
    const MapFileContents map = SmallMap();
    const std::string in = folder.File("in.tlv"), out = folder.File("out.tlv");
    WriteFile(in, WriteToString(map));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Anchor);
        for (bool ring : {false, true}) {
            SCOPED_TRACE(ring ? "--ring" : "no ring");
            std::vector<std::string> args = {"resize", in, out, "6", "5", "--anchor", c.Anchor};
            if (ring)
                args.push_back("--ring");
            ToolRun run = RunTool(args);
            ASSERT_EQ(run.Status, 0) << run.Err;
            MapReadResult grown = LoadMapFromPath(out);
            EXPECT_EQ(grown.Map.Name, "Arena");
            EXPECT_TRUE(grown.Map.CaptureTheFlag);
            EXPECT_EQ(grown.Map.Textures.size(), 2u);
            ExpectPlaced(map.Tiles, grown.Map.Tiles, c.GrowX, c.GrowY, ring);

            args[3] = "2";
            args[4] = "1";
            run = RunTool(args);
            ASSERT_EQ(run.Status, 0) << run.Err;
            ExpectPlaced(map.Tiles, LoadMapFromPath(out).Map.Tiles, c.ShrinkX, c.ShrinkY, ring);
        }
    }
}

TEST(TlvtoolResize, SameSizeCopiesAndShortOrBadInputs)
{
    TempFolder folder;
    const std::string in = folder.File("in.tlv"), out = folder.File("out.tlv");
    const std::string bytes = WriteToString(SmallMap());
    WriteFile(in, bytes);
    // Resizing in place to the same size rewrites the same map.
    ASSERT_EQ(RunTool({"resize", in, in, "3", "2", "--anchor", "center"}).Status, 0);
    ExpectSameBytes(ReadFile(in), bytes);

    // A file that ends early: the missing cells have their reset contents
    // (here the border walls), as copy would write them; status 3.
    WriteFile(in, bytes.substr(0, bytes.size() - 4));
    ToolRun run = RunTool({"resize", in, out, "4", "2"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_NE(run.Err.find("ended after 5 of 6 cells (the next cell is incomplete)"), std::string::npos) << run.Err;
    const MapReadResult copied = ReadFromString(bytes.substr(0, bytes.size() - 4));
    ExpectPlaced(copied.Map.Tiles, LoadMapFromPath(out).Map.Tiles, 0, 0, false);

    // Refused inputs write nothing; usage errors exit 1.
    WriteFile(in, "N 3 2 0 0 1 0 0 0 0 0 x 1");
    std::remove(out.c_str());
    run = RunTool({"resize", in, out, "4", "4"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("line 1, column 23"), std::string::npos) << run.Err;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"resize", in, out, "4"}, {"resize", in, out, "4", "0"}, {"resize", in, out, "4", "4", "--anchor", "middle"},
             {"resize", in, out, "4", "4", "--anchor"}}) {
        run = RunTool(args);
        EXPECT_EQ(run.Status, 1) << args.back();
        EXPECT_NE(run.Err.find("Try 'tlvtool resize --help'."), std::string::npos) << run.Err;
    }
    EXPECT_EQ(ReadFile(out), "");
}

// What a resize loses is counted on stderr, and lost spawns or flags are
// warned of; nothing is said when nothing is lost.
TEST(TlvtoolResize, SaysWhatItCut)
{
    TempFolder folder;
    const std::string in = folder.File("in.tlv"), out = folder.File("out.tlv");
    // 5 x 5: the reset ring; inside, a player spawn with a power-up at
    // (1, 1), a flag spawn at (3, 3), a textured wall at (2, 2).
    MapFileContents map;
    map.Name = "Arena";
    map.Tiles = TileGrid::CreateReset(5, 5);
    TTile& spawn = map.Tiles.At(1, 1);
    spawn.Spawn = spawn.Power = true;
    spawn.PowerType = 4;
    map.Tiles.At(3, 3).Flag = true;
    TTile& wall = map.Tiles.At(2, 2);
    wall.Wall = true;
    wall.TopTexture = 1;
    WriteFile(in, WriteToString(map));
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Err; // the lines, without "tlvtool: "
    };
    const std::string cut = "of \"" + in + "\" ";
    // Worked out by hand: 4 x 4 cuts the last column and row, all ring
    // walls; 3 x 3 also cuts the flag at (3, 3) and keeps (2, 2), and its
    // ring replaces the floor at (2, 1) and (1, 2) and the textured wall
    // but not the old ring's walls, which it repeats; anchored south-east,
    // 4 x 4 puts the spawn at (0, 0), under the ring, with four floor cells.
    const std::string lostSpawn = "warning: \"" + out + "\" has lost 1 of the 1 player spawn of \"" + in + "\"";
    const std::string lostFlag = "warning: \"" + out + "\" has lost 1 of the 1 flag spawn of \"" + in + "\"";
    const Case cases[] = {
        {{"7", "7", "--anchor", "center", "--ring"}, {}},
        {{"5", "5", "--ring"}, {}},
        {{"4", "4"}, {"9 cells " + cut + "were cut (9 walls, 0 player spawns, 0 flag spawns, 0 power-ups)"}},
        {{"3", "3"}, {"16 cells " + cut + "were cut (11 walls, 0 player spawns, 1 flag spawn, 0 power-ups)", lostFlag}},
        {{"3", "3", "--ring"},
         {"16 cells " + cut + "were cut (11 walls, 0 player spawns, 1 flag spawn, 0 power-ups)",
          "3 cells " + cut + "were replaced by the new ring (1 wall, 0 player spawns, 0 flag spawns, 0 power-ups)",
          lostFlag}},
        {{"4", "4", "--anchor", "se", "--ring"},
         {"9 cells " + cut + "were cut (9 walls, 0 player spawns, 0 flag spawns, 0 power-ups)",
          "5 cells " + cut + "were replaced by the new ring (0 walls, 1 player spawn, 0 flag spawns, 1 power-up)",
          lostSpawn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        std::vector<std::string> args = {"resize", in, out};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        std::string expected;
        for (const std::string& line : c.Err)
            expected += "tlvtool: " + line + "\n";
        EXPECT_EQ(run.Err, expected);
    }
}
