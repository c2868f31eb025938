#pragma once

#include "toolkit/Controls.h"

#include <memory>
#include <string>
#include <vector>

class QMainWindow;
class TApplication;
class TMainMenu;

// A top-level window: caption, position and size, a menu bar, and a client
// area in which child controls sit at pixel positions.
class TForm : public TWinControl {
public:
    explicit TForm(TApplication* owner);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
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
