#pragma once

#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TestHooks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace talvor::test {

// Collects what the exception display and warnings would show, instead of
// modal boxes.
class MessageRecorder {
public:
    struct Message {
        std::string Title, Text;
        bool Warning;
    };
    void Install()
    {
        TestHooks.Messages = [this](const std::string& title, const std::string& text, bool warning) {
            Messages.push_back({title, text, warning});
        };
    }
    std::vector<Message> Messages;
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const Message& m : Messages)
            if (!m.Warning)
                texts.push_back(m.Text);
        return texts;
    }
};

// Answers file dialogs in order: a file name to confirm, or nullopt-like
// empty string to cancel. Records the dialogs' settings when asked.
class DialogScript {
public:
    struct Seen {
        std::string Name, DefaultExt, Filter;
    };
    void Install()
    {
        TestHooks.FileDialogs = [this](TFileDialog& dialog) {
            Asked.push_back({dialog.Name, dialog.DefaultExt, dialog.Filter});
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected dialog " << dialog.Name;
                return false;
            }
            const std::string answer = Answers.front();
            Answers.pop_front();
            if (answer.empty())
                return false;
            dialog.FileName = answer;
            return true;
        };
    }
    void Confirm(const std::string& path) { Answers.push_back(path); }
    void Cancel() { Answers.push_back(""); }
    std::deque<std::string> Answers;
    std::vector<Seen> Asked;
};

// The one fixture that owns the toolkit's test hooks: every hook goes back
// to its default before and after each test, messages are recorded and file
// dialogs answered by the test.
class HookedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestHooks = TTestHooks {};
        Recorder.Install();
        Dialogs.Install();
    }
    void TearDown() override { TestHooks = TTestHooks {}; }

    MessageRecorder Recorder;
    DialogScript Dialogs;
};

inline QImage Render(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline void ProcessEvents() { QApplication::processEvents(); }

// A user's pick of entry `index` in a drop-down list: a click on the arrow
// opens the list, the mouse moves onto the entry and clicks it.
inline void PickEntry(QComboBox* combo, int index)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView* view = combo->view();
    if (!view->isVisible()) {
        ADD_FAILURE() << "the drop-down of " << combo->objectName().toStdString() << " did not open";
        return;
    }
    const QModelIndex entry = view->model()->index(index, 0);
    view->scrollTo(entry); // as the user scrolls the drop-down
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (view->isVisible())
        ADD_FAILURE() << "the drop-down of " << combo->objectName().toStdString() << " stayed open";
}

// A turn of the mouse wheel over `widget` by `notches` (positive: away from
// the user), delivered as the window system delivers one: to the widget under
// the mouse, which may take the focus for it.
inline void TurnWheel(QWidget* widget, int notches, QPoint at = {})
{
    if (at.isNull())
        at = widget->rect().center();
    QWidget* top = widget->window();
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), QPointF(widget->mapTo(top, at)),
                                             QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    QApplication::processEvents();
}

// Keys as the keyboard sends them: to whatever has the focus.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
inline void TypeText(const std::string& text)
{
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(text));
}

} // namespace talvor::test
