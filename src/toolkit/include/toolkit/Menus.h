#pragma once

#include "toolkit/Types.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TControl;
class TExceptionDisplay;

// A menu entry: a command with OnClick, or (with items) a submenu. The
// user's choice of it runs through the exception display of the menu it was
// added to.
class TMenuItem : public TObject {
public:
    TMenuItem(const std::string& name, const std::string& caption);
    ~TMenuItem() override;

    std::string Name;
    std::string Caption() const { return Text; }
    TNotifyEvent OnClick;

    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return Children; }

    // What the user's choice of this entry does: runs OnClick through the
    // dispatch point.
    void Click();

private:
    friend class TMainMenu;
    friend class TPopupMenu;
    void Realise(QWidget* owner, TExceptionDisplay* display);

    std::string Text;
    std::vector<std::unique_ptr<TMenuItem>> Children;
    QAction* Act = nullptr;
    QMenu* Menu = nullptr;
    TExceptionDisplay* Display = nullptr;
};

// The window's menu bar; its entries run through the form's exception display.
class TMainMenu : public TObject {
public:
    TMainMenu(QMenuBar* bar, const std::string& name, TExceptionDisplay* display);
    std::string Name;
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return Children; }

private:
    QMenuBar* Bar;
    TExceptionDisplay* Display;
    std::vector<std::unique_ptr<TMenuItem>> Children;
};

// A context menu of a control (its entries run through the control's
// exception display).
class TPopupMenu : public TObject {
public:
    TPopupMenu(const TControl* owner, const std::string& name);
    ~TPopupMenu() override;
    std::string Name;
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return Children; }
    // Opens at a screen position and returns at once.
    void Popup(int x, int y);
    QMenu* Menu() const { return Handle; }

private:
    QMenu* Handle;
    TExceptionDisplay* Display;
    std::vector<std::unique_ptr<TMenuItem>> Children;
};
