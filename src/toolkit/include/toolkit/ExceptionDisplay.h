#pragma once

#include <exception>
#include <functional>
#include <string>

// The dispatch point and the one exception display: every handler that a
// user's action set off runs through Dispatch, and whatever it raises is shown
// here; nothing passes on into the toolkit. The application object is the
// display (TApplication); a form is given it as its owner, and the controls,
// menus and paint boxes on the form reach it through the form, so nothing
// below the application needs the application itself.
class TExceptionDisplay {
public:
    TExceptionDisplay() = default;
    TExceptionDisplay(const TExceptionDisplay&) = delete;
    TExceptionDisplay& operator=(const TExceptionDisplay&) = delete;

    // Runs a handler that a user's action set off. Whatever it raises is
    // shown by the exception display; nothing passes on into the toolkit.
    void Dispatch(const std::function<void()>& handler) noexcept;

    // Shows an exception's message in an error box, with a full stop added
    // when it lacks one.
    void ShowException(const std::exception& error);
    virtual void ShowExceptionMessage(const std::string& message) = 0;
    // The message as the display shows it.
    static std::string DisplayText(const std::string& message);

protected:
    ~TExceptionDisplay() = default;
};
