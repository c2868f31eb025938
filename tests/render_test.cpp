// `tlvtool render`: the map drawn by the view's rules, without a display.
#include "ExpectedColours.h"
#include "MapColours.h"
#include "MapRender.h"
#include "MapTestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

using namespace talvor;
using namespace talvor::test;

namespace {

Rgb PixelAt(const RgbImage& image, int x, int y)
{
    const std::uint8_t* p = image.Pixels.data() + (static_cast<std::size_t>(y) * image.Width + x) * 3;
    return Rgb {p[0], p[1], p[2]};
}

} // namespace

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
    EXPECT_EQ(DefaultCellPixels(10, 10), 409);
    EXPECT_EQ(DefaultCellPixels(4096, 3), 1);
    EXPECT_EQ(DefaultCellPixels(2048, 2049), 1);
    EXPECT_EQ(DefaultCellPixels(9999, 9999), 1);
    EXPECT_EQ(DefaultCellPixels(100, 50), 40);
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
