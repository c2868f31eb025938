#pragma once

#include "support/GuiTestSupport.h"
#include "support/MapTestSupport.h"
#include "window/Unit1.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace talvor::test {

// A fresh main window, shown on the offscreen platform, with the message
// boxes and file dialogs answered by the test.
class WindowTest : public HookedTest {
protected:
    void SetUp() override
    {
        HookedTest::SetUp();
        Form = std::make_unique<TForm1>(Application);
        F = Form.get();
        F->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F->Window()));
    }
    void TearDown() override
    {
        Form.reset();
        HookedTest::TearDown();
    }

    // A left click at a pixel of the map view, as the user makes it.
    void ClickView(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(F->PaintBox1->Widget(), button, {}, QPoint(x, y));
        QTest::mouseRelease(F->PaintBox1->Widget(), button, {}, QPoint(x, y));
    }
    void ClickCell(int column, int row) { ClickView(column * 33 + 10, row * 33 + 10); }
    // A user's click on a check box or radio button.
    static void Click(TControl* control) { QTest::mouseClick(control->Widget(), Qt::LeftButton, {}, QPoint(5, 8)); }
    // A user's pick of an entry in a list, in its drop-down.
    static void Pick(TComboBox* list, int index) { PickEntry(static_cast<QComboBox*>(list->Widget()), index); }
    // A user's edit that replaces the whole text at once (as pasting does).
    static void Type(TEdit* edit, const std::string& text)
    {
        auto* line = static_cast<QLineEdit*>(edit->Widget());
        line->selectAll();
        if (text.empty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            line->insert(QString::fromStdString(text));
    }
    void ChangeSize(int width, int height)
    {
        F->EditX->SetText(std::to_string(width));
        F->EditY->SetText(std::to_string(height));
        F->BitBtn1->Click();
    }
    int Repaints() const { return F->PaintBox1->RepaintRequests(); }
    // File > Save, File > Load and Texture > Add, with `path` chosen in the
    // dialog.
    void Save(const std::string& path)
    {
        Dialogs.Confirm(path);
        F->Save1->Click();
    }
    void Load(const std::string& path)
    {
        Dialogs.Confirm(path);
        F->Load1->Click();
    }
    void AddTexture(const std::string& path)
    {
        Dialogs.Confirm(path);
        F->Add1->Click();
    }
    // The names each of the five texture lists holds.
    std::vector<std::vector<std::string>> TextureLists() const
    {
        std::vector<std::vector<std::string>> lists;
        for (TComboBox* list : {F->ComboBoxTop, F->ComboBoxNorth, F->ComboBoxSouth, F->ComboBoxEast, F->ComboBoxWest})
            lists.push_back(list->Items()->ToVector());
        return lists;
    }

    std::unique_ptr<TForm1> Form;
    TForm1* F = nullptr;
};

} // namespace talvor::test
