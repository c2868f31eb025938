#pragma once

// Where tests and benchmarks stand in for the user, and what they read back
// from the toolkit. All of it lives in one object, so that one fixture puts
// everything back between tests (TestHooks = TTestHooks{}).

#include <cstdint>
#include <functional>
#include <string>

class TFileDialog;

struct TTestHooks {
    // Answers every file dialog instead of the user: gets the dialog, may
    // set its FileName, returns whether the user confirmed.
    std::function<bool(TFileDialog& dialog)> FileDialogs;
    // Receives what the exception display and warnings would show in a box;
    // `warning` tells the two apart.
    std::function<void(const std::string& title, const std::string& text, bool warning)> Messages;
    // Consulted by every progress report of background work (from its
    // thread); answering true cancels, as the dialog's Cancel button does.
    std::function<bool(std::uint64_t done, std::uint64_t total)> CancelWhen;
    // How long background work runs before its progress dialog appears.
    int ProgressDialogDelayMs = 500;
    // How many progress dialogs have been shown.
    int ProgressDialogsShown = 0;
};

extern TTestHooks TestHooks;
