// tlvtool resize: the old cells placed by the anchor, the rest empty floor.
#include "support/MapTestSupport.h"
#include "support/ResizeModel.h"
#include "support/ToolRun.h"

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

namespace {

struct Point {
    std::int32_t X, Y;
};

// Cells of the old border that are not the ring's wall, as "wide" has them.
const Point WideBorderKept[] = {{2, 0}, {0, 2}, {4, 1}, {3, 3}};

// Maps whose border is mostly the ring's wall. "wide", 5 x 4: at (2, 0)
// a floor cell (a door), at (0, 2) a ring wall with a north texture, at
// (4, 1) an invisible one, at (3, 3) a destructible one; inside, at (2, 2),
// an indestructible wall that is not on the border. "thin", 1 x 4: all
// ring walls but (0, 2), which has a top texture.
MapFileContents BorderMap(const std::string& which)
{
    MapFileContents map;
    map.Name = "Walled";
    map.Textures.push_back("rock.bmp");
    if (which == "thin") {
        map.Tiles = TileGrid::CreateReset(1, 4);
        map.Tiles.At(0, 2).TopTexture = 1;
        return map;
    }
    map.Tiles = TileGrid::CreateReset(5, 4);
    map.Tiles.At(2, 0) = TTile {};
    map.Tiles.At(0, 2).NorthTexture = 1;
    map.Tiles.At(4, 1).Invis = true;
    map.Tiles.At(3, 3).Indes = false;
    map.Tiles.At(2, 2).Wall = map.Tiles.At(2, 2).Indes = true;
    return map;
}

} // namespace

// --move-ring makes the new ring and opens the old border where it still
// holds the ring's wall; the old border's other cells stay, and the count
// of cells opened is on stderr. With --ring as well it does the same.
TEST(TlvtoolResize, MoveRingOpensTheOldBorder)
{
    struct Case {
        const char* Map;
        const char* Width;
        const char* Height;
        const char* Anchor;
        std::int32_t Dx, Dy; // written out, as in EachAnchorGrowingAndShrinking
        std::vector<std::string> Err; // the lines, without "tlvtool: " and the quoted IN
    };
    // Worked out by hand. "wide" has 14 border cells, 10 of them ring
    // walls. Centred in 9 x 8 all 14 land inside the new ring. Anchored
    // north the old top row lies on the new ring, the door there replaced;
    // the 9 others lie inside, 3 of them kept. South-east, the old east
    // column and south row (8 cells) lie on the new ring, replacing the
    // invisible and the destructible wall; of the 6 inside, the door and
    // the textured wall stay. Shrunk to 4 x 6 at the east the old west
    // column is cut; the new ring covers old columns 1 and 4, replacing
    // two floor cells and the invisible wall; inside are (2, 0), (3, 0),
    // (2, 3) and (3, 3), of which 2 are ring walls. "thin" in 3 x 6 lies
    // inside the new ring: 3 of its 4 cells open. At 1 x 6, and "wide" at
    // 1 x 4, the whole new map is ring: nothing opens; "wide" loses its
    // columns 1 to 4, 9 border walls and the inner one.
    const Case cases[] = {
        {"wide", "9", "8", "center", 2, 2, {"10 cells of the old border of IN were opened"}},
        {"wide", "9", "8", "n", 2, 0,
         {"1 cell of IN was replaced by the new ring (0 walls, 0 player spawns, 0 flag spawns, 0 power-ups)",
          "6 cells of the old border of IN were opened"}},
        {"wide", "9", "8", "se", 4, 4,
         {"2 cells of IN were replaced by the new ring (2 walls, 0 player spawns, 0 flag spawns, 0 power-ups)",
          "4 cells of the old border of IN were opened"}},
        {"wide", "4", "6", "e", -1, 1,
         {"4 cells of IN were cut (4 walls, 0 player spawns, 0 flag spawns, 0 power-ups)",
          "3 cells of IN were replaced by the new ring (1 wall, 0 player spawns, 0 flag spawns, 0 power-ups)",
          "2 cells of the old border of IN were opened"}},
        {"wide", "1", "4", "w", 0, 0,
         {"16 cells of IN were cut (10 walls, 0 player spawns, 0 flag spawns, 0 power-ups)",
          "1 cell of IN was replaced by the new ring (1 wall, 0 player spawns, 0 flag spawns, 0 power-ups)"}},
        {"thin", "3", "6", "center", 1, 1, {"3 cells of the old border of IN were opened"}},
        {"thin", "1", "6", "center", 0, 1,
         {"1 cell of IN was replaced by the new ring (1 wall, 0 player spawns, 0 flag spawns, 0 power-ups)"}},
    };
    TempFolder folder;
    const std::string in = folder.File("in.tlv"), out = folder.File("out.tlv");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Map) + " to " + c.Width + " x " + c.Height + " " + c.Anchor);
        WriteFile(in, WriteToString(BorderMap(c.Map)));
        const TileGrid old = LoadMapFromPath(in).Map.Tiles;
        const std::int32_t width = std::stoi(c.Width), height = std::stoi(c.Height);
        const TileGrid expected = MovedRingGrid(old, width, height, c.Dx, c.Dy);
        std::string err;
        for (std::string line : c.Err)
            err += "tlvtool: " + line.replace(line.find("IN"), 2, "\"" + in + "\"") + "\n";
        for (const std::vector<std::string>& flags :
             std::vector<std::vector<std::string>>{{"--move-ring"}, {"--ring", "--move-ring"}}) {
            SCOPED_TRACE(::testing::PrintToString(flags));
            std::vector<std::string> args = {"resize", in, out, c.Width, c.Height, "--anchor", c.Anchor};
            args.insert(args.end(), flags.begin(), flags.end());
            const ToolRun run = RunTool(args);
            ASSERT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Err, err);
            const TileGrid resized = LoadMapFromPath(out).Map.Tiles;
            ASSERT_EQ(resized.Width(), width);
            ASSERT_EQ(resized.Height(), height);
            for (std::int32_t x = 0; x < width; ++x)
                for (std::int32_t y = 0; y < height; ++y)
                    EXPECT_TRUE(resized.At(x, y) == expected.At(x, y)) << "cell " << x << "," << y;
            // The old border's cells that are not the ring's wall, where
            // they land inside the new ring, are as they were.
            if (std::string(c.Map) == "wide")
                for (const Point p : WideBorderKept) {
                    const std::int32_t x = p.X + c.Dx, y = p.Y + c.Dy;
                    if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
                        EXPECT_TRUE(resized.At(x, y) == old.At(p.X, p.Y)) << "kept cell " << p.X << "," << p.Y;
                    }
                }
        }
    }

    // --ring alone leaves the old border standing inside the new ring.
    WriteFile(in, WriteToString(BorderMap("wide")));
    const ToolRun run = RunTool({"resize", in, out, "9", "8", "--anchor", "center", "--ring"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const TileGrid ringed = LoadMapFromPath(out).Map.Tiles;
    const TileGrid old = LoadMapFromPath(in).Map.Tiles;
    EXPECT_TRUE(ringed.At(2, 2) == old.At(0, 0));
    EXPECT_TRUE(ringed.At(3, 5) == old.At(1, 3));
    for (std::int32_t x = 0; x < 9; ++x)
        for (std::int32_t y = 0; y < 8; ++y)
            EXPECT_TRUE(ringed.At(x, y) == ResizedGrid(old, 9, 8, 2, 2, true).At(x, y)) << "cell " << x << "," << y;
}
