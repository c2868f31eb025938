#pragma once

#include "Application.h"
#include "Dialogs.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace talvor::test {

// Collects what the exception display and warnings would show, instead of
// modal boxes, for the life of a test.
class MessageRecorder {
public:
    struct Message {
        std::string Title, Text;
        bool Warning;
    };
    MessageRecorder()
    {
        Application->SetExceptionDisplay([this](const std::string& title, const std::string& text, bool warning) {
            Messages.push_back({title, text, warning});
        });
    }
    ~MessageRecorder() { Application->SetExceptionDisplay(nullptr); }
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
    DialogScript()
    {
        TFileDialog::SetResponder([this](TFileDialog& dialog) {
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
        });
    }
    ~DialogScript() { TFileDialog::SetResponder(nullptr); }
    void Confirm(const std::string& path) { Answers.push_back(path); }
    void Cancel() { Answers.push_back(""); }
    std::deque<std::string> Answers;
    std::vector<Seen> Asked;
};

inline QImage Render(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline void ProcessEvents() { QApplication::processEvents(); }

} // namespace talvor::test
