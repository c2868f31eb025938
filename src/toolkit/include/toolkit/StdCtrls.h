#pragma once

#include "toolkit/Controls.h"
#include "toolkit/Strings.h"

#include <memory>
#include <string>

// The standard controls, with the event rules the window code relies on:
//
// - a change made by the user runs the control's handler through the
//   application's dispatch point, which catches and shows what it raises;
// - a change made by code runs the handler directly and synchronously,
//   nested in the code that made it, so what it raises travels up there;
// - a handler runs only when the state really changes, as listed per class.

// Single-line edit. OnChange runs on every change of the text, by the user
// or by code; setting the text it already has runs nothing. The text is
// bytes (TextBytes.h): what code set comes back unchanged until the user
// edits it, then it is UTF-8. Alt with a letter types nothing.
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
// toggles it (a click anywhere in its rectangle, or the space bar) or when
// code sets a different state; setting the state it already has runs nothing.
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

// Radio button. Checking one (user: a click anywhere in its rectangle; or
// code) first unchecks the other radio buttons of the same parent silently,
// then runs its own OnClick once.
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
// user picks an entry: a click in the drop-down, the arrow keys, or the wheel
// while the list has the focus. Setting ItemIndex from code runs nothing. A
// position outside the list selects nothing; going to "nothing selected" from
// a selected entry empties the text, otherwise the text (such as a prompt)
// stays. Typing into the text part runs nothing and selects nothing. When
// the list loses the focus, and on Return or Escape, typed text gives way to
// what the list showed before: its selected entry, or without one the text
// it had (the prompt, or nothing once it has had a selection). A wheel turn
// over a list without the focus does nothing.
class TComboBox : public TControl, private TStrings::TView {
public:
    // `sharedItems`: entries to share with other lists; by default the list
    // has entries of its own.
    TComboBox(TWinControl* parent, const std::string& name, const std::string& text,
              std::shared_ptr<TStrings> sharedItems = nullptr);
    ~TComboBox() override;

    int ItemIndex() const { return Index; }
    void SetItemIndex(int index);
    // The text part as shown, as UTF-8.
    std::string Text() const;

    TStrings* Items() const { return Entries.get(); }
    const std::shared_ptr<TStrings>& SharedItems() const { return Entries; }
    int Count() const { return Entries->Count(); }

    TNotifyEvent OnSelect;

private:
    void BeforeItemsChange() override;
    void AfterItemsChange(bool cleared) override;
    void UserSelect(int index);
    void ShowIndex(int index);
    void ShowUntypedText();
    std::shared_ptr<TStrings> Entries;
    int Index = -1;
    std::string TextBeforeChange;
    // What the text part shows while nothing is selected and nothing typed.
    std::string TextWithoutSelection;
};

enum class TScrollBarKind { sbHorizontal, sbVertical };

// Scroll bar. Positions run from Min to Max - PageSize + 1 (to Max when
// PageSize is 0). OnChange runs after every change of Position: by the
// user, by code, or by a Max lowered below it. It is a Tab stop, framed in
// the style's highlight colour while it has the focus; with the focus, the
// arrow keys move by the small step (left and up back, right and down on),
// Page Up and Page Down by the large step, Home and End to the ends. A Max
// below Min or below PageSize is refused with EInvalidOperation.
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
