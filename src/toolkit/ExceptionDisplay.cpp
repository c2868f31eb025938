#include "toolkit/ExceptionDisplay.h"

void TExceptionDisplay::Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowExceptionMessage("");
    }
}

void TExceptionDisplay::ShowException(const std::exception& error)
{
    ShowExceptionMessage(error.what());
}

std::string TExceptionDisplay::DisplayText(const std::string& message)
{
    if (!message.empty() && message.back() != '.')
        return message + ".";
    return message;
}
