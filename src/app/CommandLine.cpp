#include "app/CommandLine.h"

#include <sys/stat.h>

#include <charconv>
#include <string_view>

const char* const EditorUsage =
    "Usage: talvor-editor [MAP.tlv]\n"
    "       talvor-editor MAP.tlv:X,Y\n"
    "       talvor-editor --select X,Y MAP.tlv\n"
    "       talvor-editor --help | --version\n"
    "\n"
    "Starts the TALVOR map editor, with MAP.tlv loaded when one is given.\n"
    "With a cell X,Y (the column and the row, from 0), the view is scrolled to\n"
    "it and the cell is selected, as a click on it would select it; the\n"
    "\"FILE:X,Y:\" at the start of a line of tlvtool check or merge can be\n"
    "given as it stands.\n";

bool FileIsThere(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

namespace {

using TCell = CommandLine::TCell;

// A whole number from 0, digits only.
bool ParseCoordinate(std::string_view text, std::int32_t& value)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// "X,Y", both whole numbers from 0.
std::optional<TCell> ParseCell(std::string_view text)
{
    const std::size_t comma = text.find(',');
    TCell cell;
    if (comma == std::string_view::npos || !ParseCoordinate(text.substr(0, comma), cell.X)
        || !ParseCoordinate(text.substr(comma + 1), cell.Y))
        return std::nullopt;
    return cell;
}

const char* const CellForm = "X,Y, two whole numbers from 0, as in 10,22";

// The cell of a check or merge line: "X,Y", or "X,Y (was X,Y)" as merge
// places a cell of a resized map, where the first is the cell in the map.
std::optional<TCell> ParseLineCell(std::string_view text)
{
    constexpr std::string_view was = " (was ";
    const std::size_t at = text.find(was);
    if (at == std::string_view::npos || text.back() != ')')
        return ParseCell(text);
    const std::string_view old = text.substr(at + was.size(), text.size() - at - was.size() - 1);
    return ParseCell(old) ? ParseCell(text.substr(0, at)) : std::nullopt;
}

// "FILE:X,Y", also with the ":" or ": message" that follows it on a line of
// check or merge. The file's own name may hold ":": of the readings, the
// first whose file is there wins, then the first at all.
struct SplitReading {
    std::string File;
    std::string CellText; // the text read as X,Y
    std::optional<TCell> Cell;
};

std::vector<SplitReading> SplitReadings(const std::string& argument)
{
    std::vector<SplitReading> readings;
    for (std::size_t colon = argument.find(':'); colon != std::string::npos; colon = argument.find(':', colon + 1)) {
        if (colon == 0)
            continue;
        const std::size_t end = argument.find(':', colon + 1);
        const std::string text = argument.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
        if (text.find(',') == std::string::npos)
            continue;
        readings.push_back({argument.substr(0, colon), text, ParseLineCell(text)});
    }
    return readings;
}

// The file and cell an argument names; a usage error in `line` when it
// names a file that is there with something after it that is not a cell.
void ReadMapArgument(const std::string& argument, const FileExists& exists, CommandLine& line)
{
    line.MapFile = argument;
    if (exists(argument))
        return;
    const std::vector<SplitReading> readings = SplitReadings(argument);
    // A file that is there decides; among several, one followed by a cell.
    const SplitReading* chosen = nullptr;
    for (const SplitReading& reading : readings)
        if (exists(reading.File) && (!chosen || (!chosen->Cell && reading.Cell)))
            chosen = &reading;
    if (chosen && !chosen->Cell) {
        line.Action = CommandLine::TAction::UsageError;
        line.Error = "\"" + chosen->CellText + "\" after \"" + chosen->File + ":\" is not a cell: give " + CellForm;
        return;
    }
    for (const SplitReading& reading : readings)
        if (!chosen && reading.Cell)
            chosen = &reading;
    if (chosen) {
        line.MapFile = chosen->File;
        line.Cell = chosen->Cell;
    }
}

CommandLine Refused(std::string error)
{
    CommandLine line;
    line.Action = CommandLine::TAction::UsageError;
    line.Error = std::move(error);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const FileExists& exists)
{
    CommandLine line;
    std::optional<TCell> selected;
    bool optionsEnded = false;
    bool mapGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            line.Action = CommandLine::TAction::Help;
            return line;
        } else if (!optionsEnded && argument == "--version") {
            line.Action = CommandLine::TAction::Version;
            return line;
        } else if (!optionsEnded && (argument == "--select" || argument.rfind("--select=", 0) == 0)) {
            std::string value;
            if (argument == "--select") {
                if (i + 1 == arguments.size())
                    return Refused("--select needs a cell: " + std::string(CellForm));
                value = arguments[++i];
            } else {
                value = argument.substr(9);
            }
            selected = ParseCell(value);
            if (!selected)
                return Refused("--select takes " + std::string(CellForm) + ", not \"" + value + "\"");
        } else if (!optionsEnded && !argument.empty() && argument[0] == '-') {
            return Refused("unknown option \"" + argument + "\"");
        } else if (mapGiven) {
            return Refused("only one map file can be opened");
        } else if (argument.empty()) {
            return Refused("the map file name is empty");
        } else {
            mapGiven = true;
            ReadMapArgument(argument, exists, line);
            if (line.Action == CommandLine::TAction::UsageError)
                return line;
        }
    }
    if (selected) {
        if (!mapGiven)
            return Refused("--select needs the map file whose cell it selects");
        if (line.Cell)
            return Refused("the cell is given twice: by --select and after the map file's name");
        line.Cell = selected;
    }
    return line;
}
