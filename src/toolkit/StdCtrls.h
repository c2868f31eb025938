#pragma once

#include "Controls.h"

#include <string>
#include <vector>

// The standard controls, with the event rules the window code relies on:
//
// - a change made by the user runs the control's handler through the
//   application's dispatch point, which catches and shows what it raises;
// - a change made by code runs the handler directly and synchronously,
//   nested in the code that made it, so what it raises travels up there;
// - a handler runs only when the state really changes, as listed per class.

// Single-line edit. OnChange runs on every change of the text, by the user
// or by code; setting the text it already has runs nothing.
class TEdit : public TControl {
public:
    TEdit(TWinControl* parent, const std::string& name, const std::string& text);
    const std::string& Text() const { return CurrentText; }
    void SetText(const std::string& text);
    TNotifyEvent OnChange;

private:
    void UserEdited(const std::string& text);
    std::string CurrentText;
};

// Check box. OnClick runs once, after the new state shows, when the user
// toggles it (click or space bar) or when code sets a different state;
// setting the state it already has runs nothing.
class TCheckBox : public TControl {
public:
    TCheckBox(TWinControl* parent, const std::string& name, const std::string& caption);
    bool Checked() const { return IsChecked; }
    void SetChecked(bool checked);
    std::string Caption() const;
    TNotifyEvent OnClick;
    // What a user's toggle does (also what a real click ends in).
    void UserToggle();

private:
    bool IsChecked = false;
};

// Radio button. Checking one (user or code) first unchecks the other radio
// buttons of the same parent silently, then runs its own OnClick once.
// Checking a checked button runs nothing; unchecking from code is silent.
class TRadioButton : public TControl {
public:
    TRadioButton(TWinControl* parent, const std::string& name, const std::string& caption);
    bool Checked() const { return IsChecked; }
    void SetChecked(bool checked);
    std::string Caption() const;
    TNotifyEvent OnClick;
    void UserClick();

private:
    void ShowChecked(bool checked);
    TWinControl* Group;
    bool IsChecked = false;
};

// Drop-down list with an editable text part. OnSelect runs only when the
// user picks an entry; setting ItemIndex from code runs nothing. A position
// outside the list selects nothing; going to "nothing selected" from a
// selected entry empties the text, otherwise the text (such as a prompt)
// stays. Typing into the text part runs nothing and selects nothing.
class TComboBox : public TControl {
public:
    TComboBox(TWinControl* parent, const std::string& name, const std::string& text);

    int ItemIndex() const { return Index; }
    void SetItemIndex(int index);
    std::string Text() const;

    // The entries. Adding or clearing keeps the selection shown as it was.
    int Count() const { return static_cast<int>(Entries.size()); }
    const std::vector<std::string>& Items() const { return Entries; }
    void AddItem(const std::string& item);
    void ClearItems();

    TNotifyEvent OnSelect;
    // What the user's pick of entry `index` does.
    void UserSelect(int index);

private:
    void ShowIndex(int index);
    std::vector<std::string> Entries;
    int Index = -1;
};

enum class TScrollBarKind { sbHorizontal, sbVertical };

// Scroll bar. Positions run from Min to Max - PageSize + 1 (to Max when
// PageSize is 0). OnChange runs after every change of Position: by the
// user, by code, or by a Max lowered below it. A Max below Min or below
// PageSize is refused with EInvalidOperation.
class TScrollBar : public TControl {
public:
    TScrollBar(TWinControl* parent, const std::string& name, TScrollBarKind kind);

    int Min() const { return Minimum; }
    int Max() const { return Maximum; }
    int Position() const { return Pos; }
    int PageSize() const { return Page; }
    void SetMax(int max);
    void SetPageSize(int pageSize);
    void SetPosition(int position);
    void SetSteps(int small, int large);

    TNotifyEvent OnChange;
    // What the user's scrolling to `position` does.
    void UserScroll(int position);

private:
    int LastPosition() const;
    void SyncWidget();
    void MoveTo(int position);
    void FollowRange();

    int Minimum = 0, Maximum = 0, Pos = 0, Page = 0;
};
