#pragma once

#include "toolkit/Types.h"

#include <string>
#include <vector>

class QWidget;

// A file dialog. Filter is a list of "description|pattern" pairs separated
// by '|'; DefaultExt is added to a typed name without an extension.
class TFileDialog : public TObject {
public:
    enum class TKind { Open, Save };
    TFileDialog(QWidget* owner, const std::string& name, TKind kind) : Name(name), Kind(kind), Owner(owner) {}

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
    QWidget* Owner;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog(QWidget* owner, const std::string& name) : TFileDialog(owner, name, TKind::Open) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog(QWidget* owner, const std::string& name) : TFileDialog(owner, name, TKind::Save) {}
};
