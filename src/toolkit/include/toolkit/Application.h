#pragma once

#include "toolkit/ExceptionDisplay.h"

#include <memory>
#include <string>

class QApplication;
class QWidget;
class TForm;

// The application object: starts the toolkit, owns the main window, runs the
// message loop, and is the exception display (the one place where exceptions
// raised by handlers that the user set off are caught and shown), its boxes
// titled with the application's title.
class TApplication : public TExceptionDisplay {
public:
    TApplication();
    ~TApplication();

    // Starts the toolkit. The title is the executable's name without folder
    // or extension, as no other title is set.
    void Initialize(int& argc, char** argv);
    // The version the application reports (next to its title).
    void SetVersion(const std::string& version);

    // Creates a form; the first one created becomes the main window.
    template <typename T>
    void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>(this);
        reference = form.get();
        AdoptForm(std::move(form));
    }

    // Shows the main window and processes messages until it is closed.
    void Run();

    // An error box titled with the application's title, over the main window.
    void ShowExceptionMessage(const std::string& message) override;

    // A warning that is not an error (the operation went through).
    void ShowWarning(const std::string& message);

    std::string Title;
    TForm* MainForm() const { return Main.get(); }
    QWidget* MainWidget() const;

    // Drops the main window (tests that make several in one process).
    void DestroyMainForm();

private:
    void ShowBox(const std::string& text, bool warning);
    void AdoptForm(std::unique_ptr<TForm> form);

    std::unique_ptr<QApplication> OwnApp;
    std::unique_ptr<TForm> Main;
};

// The one application object, as the toolkit's own global.
extern TApplication* Application;
