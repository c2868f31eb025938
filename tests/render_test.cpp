// `tlvtool render`: the map drawn by the view's rules, without a display.
#include "ExpectedColours.h"
#include "mapview/MapColours.h"
#include "mapview/DiffImage.h"
#include "mapview/MapRender.h"
#include "MapTestSupport.h"
#include "PngTestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace talvor;
using namespace talvor::test;

TEST(Render, EveryKindInItsColourWithGridLines)
{
    const std::vector<ExpectedKind>& kinds = ExpectedKinds();
    TileGrid grid = TileGrid::CreateReset(13, 3);
    for (std::size_t k = 0; k < kinds.size(); ++k)
        grid.At(static_cast<std::int32_t>(k) + 1, 1) = kinds[k].Tile;
    RenderOptions options;
    options.CellPixels = 5;
    options.Grid = true;
    const RgbImage image = RenderMap(grid, options);
    ASSERT_EQ(image.Width, 65);
    ASSERT_EQ(image.Height, 15);
    const Rgb white {255, 255, 255}, gray {128, 128, 128};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(kinds[k].Legend);
        const int left = 5 * (static_cast<int>(k) + 1);
        const Rgb expected {kinds[k].Red, kinds[k].Green, kinds[k].Blue};
        EXPECT_EQ(PixelAt(image, left, 5), expected);
        EXPECT_EQ(PixelAt(image, left + 3, 5 + 3), expected);
        EXPECT_EQ(PixelAt(image, left + 4, 5 + 2), white) << "separator";
        EXPECT_EQ(PixelAt(image, left + 2, 5 + 4), white) << "separator";
    }
    EXPECT_EQ(PixelAt(image, 0, 0), gray); // the border
    // Without --grid (or below 3 pixels a cell) squares touch.
    options.Grid = false;
    EXPECT_EQ(PixelAt(RenderMap(grid, options), 4, 2), gray);
    options.CellPixels = 2;
    options.Grid = true;
    EXPECT_EQ(PixelAt(RenderMap(grid, options), 1, 0), gray);
}

TEST(Render, OutlineIsTheViewsBandAndLaterSquaresCoverIt)
{
    TileGrid grid = TileGrid::CreateReset(10, 10);
    RenderOptions options;
    options.CellPixels = 33;
    options.Grid = true;
    options.Select = std::make_pair(5, 5);
    const RgbImage image = RenderMap(grid, options);
    const Rgb yellow {255, 255, 0}, black {0, 0, 0};
    // Cell (5, 5) spans 165..196; the band reaches two pixels either side.
    EXPECT_EQ(PixelAt(image, 163, 180), yellow); // in cell (4, 5), drawn before
    EXPECT_EQ(PixelAt(image, 167, 180), yellow);
    EXPECT_EQ(PixelAt(image, 168, 180), black);
    EXPECT_EQ(PixelAt(image, 196, 180), yellow);
    EXPECT_EQ(PixelAt(image, 197, 180), yellow); // the separator keeps it
    EXPECT_EQ(PixelAt(image, 198, 180), black);  // cell (6, 5), drawn after
    EXPECT_EQ(PixelAt(image, 180, 198), black);  // cell (5, 6), drawn after
    EXPECT_EQ(PixelAt(image, 163, 163), black);  // round outer corner
    EXPECT_EQ(PixelAt(image, 164, 163), yellow);
}

TEST(Render, DefaultPitchAndSizeLimit)
{
    // 8 pixels a cell, fewer where the longer side would pass 4096.
    EXPECT_EQ(DefaultCellPixels(10, 10), 8);
    EXPECT_EQ(DefaultCellPixels(40, 30), 8);
    EXPECT_EQ(DefaultCellPixels(512, 1), 8);
    EXPECT_EQ(DefaultCellPixels(3, 513), 7);
    EXPECT_EQ(DefaultCellPixels(1000, 3), 4);
    EXPECT_EQ(DefaultCellPixels(4096, 3), 1);
    EXPECT_EQ(DefaultCellPixels(2048, 2049), 1);
    EXPECT_EQ(DefaultCellPixels(9999, 9999), 1);
    EXPECT_TRUE(WhyImageTooLarge(9999, 9999, 1).empty());
    EXPECT_TRUE(WhyImageTooLarge(16, 16, 1024).empty());
    EXPECT_NE(WhyImageTooLarge(9999, 9999, 2).find("--cell 1"), std::string::npos);
    EXPECT_NE(WhyImageTooLarge(17, 1, 1000).find("--cell"), std::string::npos);
}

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

// The image drawn cell by cell as a stream gives them holds the pixels of
// the whole map drawn by the view's rules with the marks over it: the
// grid's lines, the selection's outline that earlier squares keep and later
// ones cover, and marks the outline reaches into, whether the marked cell
// comes before the selected one or after it.
TEST(Render, StreamedImageIsTheWholeMapsDrawing)
{
    struct Case {
        int Pitch;
        bool Grid;
        std::optional<std::pair<std::int32_t, std::int32_t>> Select;
    };
    const Case cases[] = {{1, false, std::nullopt}, {1, false, std::make_pair(3, 3)}, {2, false, std::make_pair(0, 0)},
                          {3, true, std::make_pair(3, 4)}, {5, true, std::make_pair(6, 6)},
                          {8, false, std::make_pair(2, 5)}, {33, true, std::make_pair(3, 3)}};
    const TileGrid grid = RandomStorableGrid(7, 7, 5);
    // Every cell next to (3, 3) and a few further away.
    std::vector<std::pair<std::int32_t, std::int32_t>> marks;
    for (std::int32_t x = 1; x <= 5; ++x)
        for (std::int32_t y = 1; y <= 5; ++y)
            if ((x + y) % 2 == 0 || (x >= 2 && x <= 4 && y >= 2 && y <= 4))
                marks.emplace_back(x, y);
    marks.emplace_back(6, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.Pitch) + (c.Grid ? " grid" : "") + (c.Select ? " select" : ""));
        RenderOptions options;
        options.CellPixels = c.Pitch;
        options.Grid = c.Grid;
        options.Select = c.Select;
        RgbImage whole = RenderMap(grid, options);
        for (const auto& [x, y] : marks)
            MarkCell(whole, x, y, c.Pitch);

        StreamedMapImage streamed(grid.Width(), grid.Height(), options);
        for (std::int32_t x = 0; x < grid.Width(); ++x)
            for (std::int32_t y = 0; y < grid.Height(); ++y)
                streamed.Cell(x, y, grid.At(x, y),
                              x != 6 && std::find(marks.begin(), marks.end(), std::make_pair(x, y)) != marks.end());
        streamed.Mark(6, 0); // a mark that comes after every cell
        ASSERT_EQ(streamed.Image().Width, whole.Width);
        ASSERT_EQ(streamed.Image().Height, whole.Height);
        const auto bytes = [](const RgbImage& image) {
            return std::string_view(reinterpret_cast<const char*>(image.Pixels.data()), image.Pixels.size());
        };
        ExpectSameBytes(bytes(streamed.Image()), bytes(whole));
    }
}

// Marks: 2 pixels wide or an eighth of the cell, a cell filled where a
// frame would leave nothing inside.
TEST(Render, MarksStayVisibleAtEveryCellSize)
{
    struct Case {
        int Pitch;
        int Width; // of the frame; 0: the cell filled
    };
    const Case cases[] = {{1, 0}, {2, 0}, {4, 0}, {5, 2}, {8, 2}, {16, 2}, {24, 3}, {102, 12}};
    const Rgb magenta {255, 0, 255}, black {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pitch);
        RgbImage image;
        image.Width = image.Height = 3 * c.Pitch;
        image.Pixels.assign(static_cast<std::size_t>(image.Width * image.Height) * 3, 0);
        MarkCell(image, 1, 1, c.Pitch);
        const int left = c.Pitch, right = 2 * c.Pitch - 1;
        EXPECT_EQ(PixelAt(image, left - 1, left), black); // the cells around are left alone
        EXPECT_EQ(PixelAt(image, right + 1, left), black);
        EXPECT_EQ(PixelAt(image, left, left), magenta);
        EXPECT_EQ(PixelAt(image, right, right), magenta);
        const int inside = c.Width ? left + c.Width : right; // first pixel past the frame
        EXPECT_EQ(PixelAt(image, inside, left + c.Pitch / 2), c.Width ? black : magenta);
        if (c.Width) {
            EXPECT_EQ(PixelAt(image, inside - 1, left + c.Pitch / 2), magenta);
        }
    }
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
    run = RunTool({"render", arena, "--out-dir", folder.File("none")});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("it is not a folder"), std::string::npos) << run.Err;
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
