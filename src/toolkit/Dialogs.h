#pragma once

#include "Types.h"

#include <functional>
#include <string>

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

    // Asks the user; true when a file was confirmed (FileName then holds it).
    bool Execute();

    // Answers every dialog instead of the user (tests): gets the dialog,
    // may set FileName, returns whether the user confirmed.
    using Responder = std::function<bool(TFileDialog& dialog)>;
    static void SetResponder(Responder responder);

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
