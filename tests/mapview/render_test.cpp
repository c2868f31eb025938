// Drawing a map by the view's rules: the colours, the grid, the outline of
// the selection, the marks and the default size of a cell.
#include "mapview/MapColours.h"
#include "mapview/DiffImage.h"
#include "mapview/MapRender.h"
#include "support/MapTestSupport.h"
#include "support/ExpectedColours.h"
#include "support/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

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
