// Texture > Add and Clear, and the five texture lists they fill.
#include "support/WindowFixture.h"

using namespace talvor::test;

namespace {

class TextureListsTest : public WindowTest {};

using Names = std::vector<std::string>;

} // namespace

TEST_F(TextureListsTest, TextureAddAndClearNeverAdjustIndices)
{
    AddTexture("/x/brick.bmp");
    AddTexture("/y/brick.bmp"); // the same name twice: two entries
    EXPECT_EQ(TextureLists(), std::vector<Names>(5, Names{"brick.bmp", "brick.bmp"}));
    F->Tiles.At(2, 2).TopTexture = 2;
    ClickCell(2, 2);
    EXPECT_EQ(F->ComboBoxTop->ItemIndex(), -1);
    F->Clear1->Click();
    EXPECT_EQ(TextureLists(), std::vector<Names>(5, Names{}));
    EXPECT_EQ(F->Tiles.At(2, 2).TopTexture, 2);
    for (const char* name : {"one.bmp", "two.bmp", "three.bmp"})
        AddTexture(name);
    EXPECT_EQ(F->ComboBoxTop->ItemIndex(), -1); // Add does not refresh
    F->RefreshInspector();
    EXPECT_EQ(F->ComboBoxTop->Text(), "three.bmp");
    // Add with a wall selected leaves its indices and the shown entries alone.
    F->Tiles.At(3, 3).Wall = true;
    F->Tiles.At(3, 3).NorthTexture = 1;
    ClickCell(3, 3);
    AddTexture("four.bmp");
    EXPECT_EQ(F->ComboBoxNorth->ItemIndex(), 1);
    EXPECT_EQ(F->Tiles.At(3, 3).NorthTexture, 1);
}
