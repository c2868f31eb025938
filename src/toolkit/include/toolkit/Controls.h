#pragma once

#include "toolkit/Types.h"

#include <string>
#include <vector>

class QWidget;
class TExceptionDisplay;
class TRadioButton;

// A control placed at a pixel position inside its parent. Each wraps one Qt
// widget, which its parent's widget owns. What the user does to a control
// runs its handlers through the exception display of the form it sits on.
class TControl : public TObject {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    std::string Name;

    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    bool Enabled() const;
    // Only whether the user can operate the control; its state stays.
    void SetEnabled(bool enabled);

    QWidget* Widget() const { return Handle; }
    // Where the handlers that the user sets off on this control run.
    TExceptionDisplay* Display() const { return Shown; }

protected:
    TControl() = default;
    void Attach(QWidget* widget, const std::string& name, TExceptionDisplay* display);

private:
    QWidget* Handle = nullptr;
    TExceptionDisplay* Shown = nullptr;
};

// A control that holds other controls. Radio buttons with the same parent
// form one group.
class TWinControl : public TControl {
public:
    QWidget* ClientWidget() const { return Client ? Client : Widget(); }
    const std::vector<TRadioButton*>& RadioButtons() const { return Radios; }
    void AddRadioButton(TRadioButton* button) { Radios.push_back(button); }

protected:
    TWinControl() = default;
    void SetClient(QWidget* client) { Client = client; }

private:
    QWidget* Client = nullptr;
    std::vector<TRadioButton*> Radios;
};

// A raised container without caption.
class TPanel : public TWinControl {
public:
    TPanel(TWinControl* parent, const std::string& name);
};

class TLabel : public TControl {
public:
    TLabel(TWinControl* parent, const std::string& name, const std::string& caption);
    std::string Caption() const;
    // Fits the label to its caption in the font it shows, as an auto-sized
    // label is.
    void AdjustSize();
};

// A push button ("bitmap button" without a picture).
class TBitBtn : public TControl {
public:
    TBitBtn(TWinControl* parent, const std::string& name, const std::string& caption);
    std::string Caption() const;
    TNotifyEvent OnClick;
    // What a user's click does: runs OnClick through the dispatch point.
    void Click();
};

// A status bar along the bottom edge; nothing writes to it.
class TStatusBar : public TControl {
public:
    TStatusBar(TWinControl* parent, const std::string& name);
};
