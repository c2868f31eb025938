// Each of the eleven kinds of cell in its colour: in the view, in the
// legend's swatches and in the image `tlvtool render` makes, all compared
// with the one table of expected colours.
#include "support/ExpectedColours.h"
#include "support/ToolRun.h"
#include "support/WindowFixture.h"

using namespace talvor::test;

namespace {

QColor Expected(const ExpectedKind& kind) { return QColor(kind.Red, kind.Green, kind.Blue); }

// Where kind k goes on a test map: a row of its own, away from the border.
int ColumnOf(std::size_t k) { return 1 + static_cast<int>(k % 4) * 2; }
int RowOf(std::size_t k) { return 1 + static_cast<int>(k / 4) * 2; }

} // namespace

TEST_F(WindowTest, ViewDrawsEachKindInItsColour)
{
    const std::vector<ExpectedKind>& kinds = ExpectedKinds();
    ASSERT_EQ(kinds.size(), 11u);
    for (std::size_t k = 0; k < kinds.size(); ++k)
        F->Tiles.At(ColumnOf(k), RowOf(k)) = kinds[k].Tile;
    ClickCell(9, 9); // the outline far from the cells looked at
    const QImage view = Render(F->PaintBox1->Widget());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(kinds[k].Legend);
        const int left = 33 * ColumnOf(k), top = 33 * RowOf(k);
        for (const auto& [dx, dy] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {16, 16}})
            EXPECT_EQ(view.pixelColor(left + dx, top + dy), Expected(kinds[k])) << dx << "," << dy;
        EXPECT_EQ(view.pixelColor(left + 32, top + 16), QColor(255, 255, 255)) << "the line right of the square";
    }
}

TEST_F(WindowTest, LegendSwatchesShowEachKindsColour)
{
    for (const ExpectedKind& kind : ExpectedKinds()) {
        SCOPED_TRACE(kind.Legend);
        auto* swatch = F->Window()->findChild<QWidget*>(QString::fromStdString(kind.Swatch));
        ASSERT_NE(swatch, nullptr);
        const QImage image = Render(swatch);
        ASSERT_EQ(image.size(), QSize(17, 17));
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(image.pixelColor(x, y), Expected(kind)) << x << "," << y;
    }
}

TEST_F(WindowTest, RenderedImageShowsEachKindInItsColour)
{
    const std::vector<ExpectedKind>& kinds = ExpectedKinds();
    talvor::MapFileContents map;
    map.Name = "Kinds";
    map.Textures = {"a.bmp", "b.bmp", "c.bmp"};
    map.Tiles = talvor::TileGrid::CreateReset(9, 7);
    for (std::size_t k = 0; k < kinds.size(); ++k)
        map.Tiles.At(ColumnOf(k), RowOf(k)) = kinds[k].Tile;
    TempFolder folder;
    const std::string file = folder.File("kinds.tlv"), png = folder.File("kinds.png");
    WriteFile(file, WriteToString(map));
    const ToolRun run = RunTool({"render", file, png, "--cell", "6", "--grid"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(54, 42));
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(kinds[k].Legend);
        const int left = 6 * ColumnOf(k), top = 6 * RowOf(k);
        for (int dy = 0; dy < 5; ++dy)
            for (int dx = 0; dx < 5; ++dx)
                EXPECT_EQ(image.pixelColor(left + dx, top + dy), Expected(kinds[k])) << dx << "," << dy;
        EXPECT_EQ(image.pixelColor(left + 5, top + 2), QColor(255, 255, 255)) << "the line right of the square";
    }
}
