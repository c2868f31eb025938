#pragma once

#include "Application.h"
#include "Dialogs.h"
#include "TestHooks.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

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

} // namespace talvor::test
