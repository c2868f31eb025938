#pragma once

#include "toolkit/Controls.h"

#include <memory>
#include <string>
#include <vector>

class QMainWindow;
class TBitmap;
class TExceptionDisplay;
class TMainMenu;
struct TFont;

// A top-level window: caption, position and size, a menu bar, and a client
// area in which child controls sit at pixel positions. Its owner (the
// application) is the exception display for everything the user does on it.
class TForm : public TWinControl {
public:
    explicit TForm(TExceptionDisplay* owner);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // The icon the desktop shows for the window: the icon theme's icon of
    // that name, at every size the theme has it, or else the drawn picture.
    void SetIcon(const std::string& themeName, TBitmap& drawn);
    // The typeface of the window and of every control on it.
    void SetFont(const TFont& font);
    // The window's background, behind the controls.
    void SetColor(TColor color);
    // Outer position on the screen and the size of everything below the
    // menu bar (client area and status bar).
    void Place(int left, int top, int clientWidth, int clientHeight);
    TMainMenu* Menu() const { return MainMenu.get(); }

    // Makes the window paint its pending changes at once.
    virtual void Update();

    void Show();
    QMainWindow* Window() const { return Frame; }

protected:
    // Keeps a component alive as long as the form; returns it.
    template <typename T, typename... Args>
    T* Make(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Components.push_back(std::move(component));
        return raw;
    }
    TMainMenu* CreateMainMenu(const std::string& name);
    // Puts a status bar along the window's bottom edge, below the client area.
    void SetStatusBar(class TStatusBar* bar, int height);
    // The order in which Tab moves through the controls.
    static void SetTabOrder(const std::vector<TControl*>& order);

private:
    QMainWindow* Frame;
    std::unique_ptr<TMainMenu> MainMenu;
    std::vector<std::unique_ptr<TObject>> Components;
};
