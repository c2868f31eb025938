// Loading and saving beside the event loop: progress dialog, cancel, and
// the loaded map applied as before.
#include "support/WindowFixture.h"

#include "toolkit/TestHooks.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace talvor::test;

namespace {

class ProgressTest : public WindowTest {
protected:
    // A map large enough to be read by two threads.
    std::string BigMap(int size = 1500)
    {
        talvor::MapFileContents map;
        map.Name = "Big";
        map.Textures = {"a.bmp"};
        map.Tiles = RandomStorableGrid(size, size, 4);
        const std::string path = Folder.File("big" + std::to_string(size) + ".tlv");
        WriteFile(path, WriteToString(map));
        return path;
    }
    void CancelAt(double fraction)
    {
        TestHooks.CancelWhen = [fraction](std::uint64_t done, std::uint64_t total) {
            return total > 0 && static_cast<double>(done) >= fraction * static_cast<double>(total);
        };
    }
    TempFolder Folder;
};

} // namespace

TEST_F(ProgressTest, SmallMapsShowNoDialog)
{
    // Work that ends before the delay shows no dialog. The delay is longer
    // here than in use: on a machine busy with other tests, the save's
    // fsync alone can take more than the usual half second.
    TestHooks.ProgressDialogDelayMs = 10000;
    Dialogs.Confirm(Folder.File("small.tlv"));
    F->Save1->Click();
    Dialogs.Confirm(Folder.File("small.tlv"));
    F->Load1->Click();
    EXPECT_TRUE(Recorder.Messages.empty());
    EXPECT_EQ(TestHooks.ProgressDialogsShown, 0);
}

TEST_F(ProgressTest, CancelledLoadLeavesMapAndControlsAsTheyWere)
{
    for (int size : {1500, 400}) { // read by two threads, and by one
        const std::string path = BigMap(size);
        for (double fraction : {0.0, 0.3, 0.7, 0.99}) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(fraction));
            ChangeSize(30, 30);
            F->Edit2->SetText("Before");
            F->Tiles.At(3, 3).Lava = true;
            F->ComboBoxTop->Items()->Add("x.bmp");
            F->ScrollBar1->UserScroll(2);
            CancelAt(fraction);
            Dialogs.Confirm(path);
            F->Load1->Click();
            EXPECT_TRUE(Recorder.Messages.empty());
            EXPECT_EQ(F->MapWidth, 30);
            EXPECT_EQ(F->EditX->Text(), "30");
            EXPECT_EQ(F->Edit2->Text(), "Before");
            EXPECT_TRUE(F->Tiles.At(3, 3).Lava);
            EXPECT_EQ(F->ComboBoxTop->Items()->ToVector().back(), "x.bmp");
            EXPECT_EQ(F->ScrollX, 0); // reset before the file is read, as for any load
            F->ComboBoxTop->Items()->Clear();
        }
    }
    // Not cancelled, the same file loads whole.
    TestHooks.CancelWhen = nullptr;
    Dialogs.Confirm(BigMap(1500));
    F->Load1->Click();
    EXPECT_EQ(F->MapWidth, 1500);
    EXPECT_EQ(F->Edit2->Text(), "Big");
}

TEST_F(ProgressTest, CancelledSaveLeavesTheOldFileAndNoTemporary)
{
    ChangeSize(1500, 1500);
    const std::string path = Folder.File("map.tlv");
    WriteFile(path, "old contents");
    for (double fraction : {0.0, 0.4, 0.9, 1.0}) {
        SCOPED_TRACE(fraction);
        CancelAt(fraction);
        Dialogs.Confirm(path);
        F->Save1->Click();
        EXPECT_TRUE(Recorder.Messages.empty());
        EXPECT_EQ(ReadFile(path), "old contents");
        EXPECT_EQ(Folder.Entries(), std::vector<std::string>{"map.tlv"});
    }
    TestHooks.CancelWhen = nullptr;
    Dialogs.Confirm(path);
    F->Save1->Click();
    EXPECT_EQ(talvor::LoadMapFromPath(path).Map.Tiles.Width(), 1500);
}

TEST_F(ProgressTest, DialogAppearsForLongWorkAndItsCancelButtonCancels)
{
    const std::string path = BigMap(1500);
    TestHooks.ProgressDialogDelayMs = 0;
    std::atomic<bool> pressed{false};
    // Hold the work at its first report until the user has pressed Cancel.
    TestHooks.CancelWhen = [&pressed](std::uint64_t, std::uint64_t) {
        for (int i = 0; i < 5000 && !pressed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    };
    std::string label;
    QTimer::singleShot(100, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible()) {
                label = dialog->labelText().toStdString();
                EXPECT_TRUE(dialog->isModal());
                QPushButton* cancel = dialog->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        pressed.store(true);
    });
    Dialogs.Confirm(path);
    F->Load1->Click();
    EXPECT_EQ(TestHooks.ProgressDialogsShown, 1);
    EXPECT_NE(label.find("big1500.tlv"), std::string::npos) << label;
    EXPECT_EQ(F->MapWidth, 10); // cancelled
    EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(ProgressTest, LoadedMapIsAppliedWithTheSameNestedHandlers)
{
    WriteFile(Folder.File("m.tlv"), "M 25 30 0 0 0 0 0 0 0 0 0 1 0 0");
    std::vector<std::string> ran;
    for (TEdit* edit : {F->EditX, F->EditY}) {
        auto inner = edit->OnChange;
        edit->OnChange = [&ran, edit, inner](TObject* s) { ran.push_back(edit->Name + "=" + edit->Text()); inner(s); };
    }
    for (TCheckBox* box : {F->CheckBoxWall, F->CheckBoxIndes, F->CheckBoxLava}) {
        auto inner = box->OnClick;
        box->OnClick = [&ran, box, inner](TObject* s) { ran.push_back(box->Name); inner(s); };
    }
    ClickCell(0, 0); // the inspector shows a wall
    ran.clear();
    Dialogs.Confirm(Folder.File("m.tlv"));
    F->Load1->Click();
    // Name, sizes (each edit's handler), then the refresh onto cell (0, 0):
    // floor with lava from the file.
    EXPECT_EQ(ran, (std::vector<std::string>{"EditX=25", "EditY=30", "CheckBoxLava", "CheckBoxWall", "CheckBoxIndes"}));
}

TEST_F(ProgressTest, FailuresInTheBackgroundReachTheMessages)
{
    WriteFile(Folder.File("bad.tlv"), "Bad 3 3 7 0");
    Dialogs.Confirm(Folder.File("bad.tlv"));
    F->Load1->Click();
    Dialogs.Confirm(Folder.File("no-such-folder/map.tlv"));
    F->Save1->Click();
    ASSERT_EQ(Recorder.Errors().size(), 2u);
    EXPECT_NE(Recorder.Errors()[0].find("capture-the-flag flag must be 0 or 1"), std::string::npos);
    EXPECT_NE(Recorder.Errors()[1].find("No such file or directory"), std::string::npos);
}
