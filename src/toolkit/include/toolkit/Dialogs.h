#pragma once

#include "toolkit/Types.h"

#include <string>
#include <vector>

class TControl;

// A file dialog, opened over its owner (a form). Filter is a list of
// "description|pattern" pairs separated by '|'; DefaultExt is added to a
// typed name without an extension.
class TFileDialog : public TObject {
public:
    enum class TKind { Open, Save };
    TFileDialog(const TControl* owner, const std::string& name, TKind kind) : Name(name), Kind(kind), Owner(owner) {}

    std::string Name;
    std::string FileName;
    std::string DefaultExt;
    std::string Filter;
    TKind Kind;

    // Asks the user (or TestHooks.FileDialogs); true when a file was
    // confirmed (FileName then holds it).
    bool Execute();

    // The filter as Qt's name filters, one per entry.
    std::vector<std::string> QtNameFilters() const;

private:
    const TControl* Owner;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog(const TControl* owner, const std::string& name) : TFileDialog(owner, name, TKind::Open) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog(const TControl* owner, const std::string& name) : TFileDialog(owner, name, TKind::Save) {}
};
