// `tlvtool render` gives the same pixels as the editor's view.
#include "support/ToolRun.h"
#include "support/WindowFixture.h"

#include <QImage>

using namespace talvor::test;

TEST_F(WindowTest, RenderedImageMatchesTheView)
{
    TempFolder folder;
    const std::string map = folder.File("default.tlv"), png = folder.File("default.png");
    ASSERT_EQ(RunTool({"new", "10", "10", map}).Status, 0);
    ASSERT_EQ(RunTool({"render", map, png, "--cell", "33", "--grid", "--select", "0,0"}).Status, 0);
    const QImage rendered = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), QSize(330, 330));
    const QImage view = Render(F->PaintBox1->Widget()).copy(0, 0, 330, 330);
    int different = 0;
    for (int y = 0; y < 330; ++y)
        for (int x = 0; x < 330; ++x)
            different += rendered.pixel(x, y) != view.pixel(x, y);
    EXPECT_EQ(different, 0);

    // Also with the selection in the middle, where later squares cover the spill.
    ClickCell(4, 6);
    ASSERT_EQ(RunTool({"render", map, png, "--cell", "33", "--grid", "--select", "4,6"}).Status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32),
              Render(F->PaintBox1->Widget()).copy(0, 0, 330, 330));
}
