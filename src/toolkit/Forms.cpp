#include "toolkit/Forms.h"

#include "toolkit/Graphics.h"
#include "toolkit/Menus.h"

#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QStatusBar>

TForm::TForm(TExceptionDisplay* owner) : Frame(new QMainWindow)
{
    auto* client = new QWidget(Frame);
    client->setObjectName("ClientArea");
    Frame->setCentralWidget(client);
    SetClient(client);
    Attach(Frame, "Form", owner);
}

TForm::~TForm()
{
    // The widgets go first, so none of them can call into a destroyed control.
    delete Frame;
    Frame = nullptr;
}

void TForm::SetCaption(const std::string& caption) { Frame->setWindowTitle(QString::fromStdString(caption)); }

std::string TForm::Caption() const { return Frame->windowTitle().toStdString(); }

void TForm::SetIcon(const std::string& themeName, TBitmap& drawn)
{
    Frame->setWindowIcon(QIcon::fromTheme(QString::fromStdString(themeName), QIcon(drawn.Picture())));
}

void TForm::SetFont(const TFont& font)
{
    QFont shown(QString::fromStdString(font.Name));
    if (font.PixelSize > 0)
        shown.setPixelSize(font.PixelSize);
    shown.setLetterSpacing(QFont::AbsoluteSpacing, font.LetterSpacing);
    Frame->setFont(shown);
}

void TForm::SetColor(TColor color)
{
    Frame->setAutoFillBackground(true);
    QPalette palette = Frame->palette();
    palette.setColor(QPalette::Window, QColor(color.Red, color.Green, color.Blue));
    Frame->setPalette(palette);
}

void TForm::Place(int left, int top, int clientWidth, int clientHeight)
{
    Frame->move(left, top);
    // The bar is measured at this call, so entries added later are not counted: a client height of
    // 400 under a 22-pixel bar gives 422.
    const int menuHeight = Frame->menuBar() ? Frame->menuBar()->sizeHint().height() : 0;
    Frame->resize(clientWidth, clientHeight + menuHeight);
}

TMainMenu* TForm::CreateMainMenu(const std::string& name)
{
    MainMenu = std::make_unique<TMainMenu>(Frame->menuBar(), name, Display());
    return MainMenu.get();
}

void TForm::SetStatusBar(TStatusBar* bar, int height)
{
    auto* widget = static_cast<QStatusBar*>(bar->Widget());
    widget->setFixedHeight(height);
    // The window takes ownership of the status bar widget here.
    Frame->setStatusBar(widget);
}

void TForm::SetTabOrder(const std::vector<TControl*>& order)
{
    // Comparing i + 1 keeps an empty list from wrapping around; controls A, B, C link as A-B, then
    // B-C.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i]->Widget(), order[i + 1]->Widget());
}

void TForm::Update() { Frame->repaint(); }

void TForm::Show() { Frame->show(); }
