#include "toolkit/Menus.h"

#include "toolkit/Controls.h"
#include "toolkit/ExceptionDisplay.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TMenuItem::TMenuItem(const std::string& name, const std::string& caption) : Name(name), Text(caption) {}

TMenuItem::~TMenuItem() = default;

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item)
{
    Children.push_back(std::move(item));
    if (Menu)
        Children.back()->Realise(Menu, Display);
    return Children.back().get();
}

void TMenuItem::Realise(QWidget* owner, TExceptionDisplay* display)
{
    Display = display;
    const QString caption = QString::fromStdString(Text);
    auto* parentMenu = qobject_cast<QMenu*>(owner);
    auto* bar = qobject_cast<QMenuBar*>(owner);
    if (bar) {
        Menu = bar->addMenu(caption);
        Menu->setObjectName(QString::fromStdString(Name));
        Act = Menu->menuAction();
        for (auto& child : Children)
            child->Realise(Menu, Display);
    } else if (parentMenu) {
        Act = parentMenu->addAction(caption);
        Act->setObjectName(QString::fromStdString(Name));
        QObject::connect(Act, &QAction::triggered, Act, [this] { Click(); });
    }
}

void TMenuItem::Click()
{
    Display->Dispatch([this] {
        if (OnClick)
            OnClick(this);
    });
}

TMainMenu::TMainMenu(QMenuBar* bar, const std::string& name, TExceptionDisplay* display)
    : Name(name), Bar(bar), Display(display)
{
    bar->setObjectName(QString::fromStdString(name));
}

TMenuItem* TMainMenu::Add(std::unique_ptr<TMenuItem> item)
{
    Children.push_back(std::move(item));
    Children.back()->Realise(Bar, Display);
    return Children.back().get();
}

TPopupMenu::TPopupMenu(const TControl* owner, const std::string& name)
    : Name(name), Handle(new QMenu(owner ? owner->Widget() : nullptr)), Display(owner ? owner->Display() : nullptr)
{
    Handle->setObjectName(QString::fromStdString(name));
}

TPopupMenu::~TPopupMenu() = default;

TMenuItem* TPopupMenu::Add(std::unique_ptr<TMenuItem> item)
{
    Children.push_back(std::move(item));
    Children.back()->Realise(Handle, Display);
    return Children.back().get();
}

void TPopupMenu::Popup(int x, int y)
{
    Handle->popup(QPoint(x, y));
}
