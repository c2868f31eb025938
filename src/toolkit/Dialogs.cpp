#include "toolkit/Dialogs.h"

#include "toolkit/Controls.h"
#include "toolkit/TestHooks.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    // The rest after the last separator is added even when empty, so the result has at least one
    // part: "a||b" gives "a", "" and "b".
    parts.push_back(text.substr(start));
    return parts;
}
} // namespace

std::vector<std::string> TFileDialog::QtNameFilters() const
{
    std::vector<std::string> filters;
    if (Filter.empty())
        return filters;
    const std::vector<std::string> parts = Split(Filter, '|');
    std::string extension = DefaultExt;
    if (!extension.empty() && extension[0] == '.')
        extension.erase(0, 1);
    // Descriptions sit at even indexes and their patterns right after them; an odd count leaves
    // the last description without one.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        const std::string& description = parts[i];
        std::string pattern = i + 1 < parts.size() ? parts[i + 1] : std::string();
        // An entry without a pattern lists the files of the default extension.
        if (pattern.empty())
            pattern = extension.empty() ? "*" : "*." + extension;
        // Qt separates the patterns of one filter by spaces, so "*.a;*.b" becomes "*.a *.b".
        for (char& c : pattern)
            if (c == ';')
                c = ' ';
        // A description that already ends in its pattern is kept: "Maps (*.tlv)" has 12 characters
        // and the pattern 5, so the 6 from index 6 are compared with "*.tlv)". Plain "Maps" gets
        // the pattern appended. The size test comes first to keep the unsigned subtraction from
        // wrapping.
        if (description.size() >= pattern.size() + 2
            && description.compare(description.size() - pattern.size() - 1, pattern.size() + 1, pattern + ")") == 0)
            filters.push_back(description);
        else
            filters.push_back(description + " (" + pattern + ")");
    }
    return filters;
}

bool TFileDialog::Execute()
{
    if (TestHooks.FileDialogs)
        return TestHooks.FileDialogs(*this);

    QFileDialog dialog(Owner ? Owner->Widget() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QString::fromStdString(Name));
    if (Kind == TKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    }
    std::string extension = DefaultExt;
    if (!extension.empty() && extension[0] == '.')
        extension.erase(0, 1);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    QStringList filters;
    for (const std::string& filter : QtNameFilters())
        filters << QString::fromStdString(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!FileName.empty()) {
        const QFileInfo last(QString::fromStdString(FileName));
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().front().toStdString();
    return true;
}
