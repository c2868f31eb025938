/*
 * Holds the program's toolkit application, title and main form, and shows its messages.
 * Initialize() comes first, since it sets the title that SetVersion() and the message boxes use;
 * AdoptForm() must then supply a main form before Run(), which otherwise returns at once. Errors
 * and warnings both end in ShowBox().
 */
#include "toolkit/Application.h"

#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

TApplication* Application = nullptr;

TApplication::TApplication()
{
    // The first instance becomes the global one; a later one leaves it alone, and the destructor
    // clears it only for its owner.
    if (!Application)
        Application = this;
}

TApplication::~TApplication()
{
    // The main form goes first, while the global pointer is still set for code its destruction
    // runs.
    Main.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize(int& argc, char** argv)
{
    if (!QApplication::instance())
        OwnApp = std::make_unique<QApplication>(argc, argv);
    // Only the last suffix is dropped: "bin/map.tool.exe" gives "map.tool".
    Title = argc > 0 && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString()
                                : std::string("talvor-editor");
}

void TApplication::SetVersion(const std::string& version)
{
    QApplication::setApplicationName(QString::fromStdString(Title));
    QApplication::setApplicationVersion(QString::fromStdString(version));
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form)
{
    if (!Main)
        Main = std::move(form);
    else
        form.release()->Window()->setAttribute(Qt::WA_DeleteOnClose); // further forms: owned by Qt
}

QWidget* TApplication::MainWidget() const
{
    return Main ? Main->Window() : nullptr;
}

void TApplication::DestroyMainForm() { Main.reset(); }

void TApplication::Run()
{
    if (!Main)
        return;
    Main->Show();
    QApplication::exec();
}

void TApplication::ShowExceptionMessage(const std::string& message)
{
    ShowBox(DisplayText(message), false);
}

void TApplication::ShowWarning(const std::string& message)
{
    ShowBox(DisplayText(message), true);
}

void TApplication::ShowBox(const std::string& text, bool warning)
{
    try {
        if (TestHooks.Messages) {
            TestHooks.Messages(Title, text, warning);
            return;
        }
        if (!QApplication::instance()) { // failed before the toolkit started
            std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
            return;
        }
        // Without a main form the parent is null and the box stands alone.
        QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Critical, QString::fromStdString(Title),
                        QString::fromStdString(text), QMessageBox::Ok, MainWidget());
        box.exec();
    } catch (...) {
        // The display itself must never let anything escape.
    }
}
