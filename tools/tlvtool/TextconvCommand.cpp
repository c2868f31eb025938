// textconv: a map as text a reviewer can read, one line per cell, for git's
// diff, log -p, show and blame.
#include "ToolCommand.h"

#include "mapcompare/CellWords.h"
#include "LineOutput.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileTypes.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <optional>

namespace talvor {

namespace {

// "X,Y " as each cell's line begins, the column's "X," made once a column.
class CellPositions {
public:
    void Append(std::string& line, std::uint64_t x, std::uint64_t y)
    {
        if (x != Column || Prefix.empty()) {
            Column = x;
            Prefix = std::to_string(x) + ",";
        }
        line += Prefix;
        char digits[24];
        char* end = std::to_chars(digits, digits + 20, y).ptr;
        *end++ = ' ';
        line.append(digits, static_cast<std::size_t>(end - digits));
    }

private:
    std::uint64_t Column = 0;
    std::string Prefix;
};

void PrintHeader(LineOutput& out, const MapHeader& header)
{
    out.Line(TerminalText("name: " + header.Name));
    out.Line("size: " + std::to_string(header.Width) + " x " + std::to_string(header.Height));
    out.Line(std::string("capture-the-flag: ") + (header.CaptureTheFlag ? "yes" : "no"));
    out.Line("textures: " + std::to_string(header.Textures.size()));
    std::size_t index = 0;
    for (const std::string_view name : header.Textures)
        out.Line(TerminalText("texture " + std::to_string(index++) + ": " + std::string(name)));
}

// The file as it stands from the line that holds `offset` on, for a file
// that is not a map: what git shows of it then is its text (conflict
// markers, say), not nothing.
void PrintRest(LineOutput& out, const std::string& path, std::uint64_t offset)
{
    std::ifstream in(path, std::ios::binary);
    std::uint64_t lineStart = 0;
    for (std::string line; std::getline(in, line);) {
        const std::uint64_t next = lineStart + line.size() + 1;
        if (next > offset) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // TABs stay: they are how a cell line separates its fields.
            std::string shown;
            for (std::size_t from = 0, tab; from <= line.size(); from = tab + 1) {
                tab = std::min(line.find('\t', from), line.size());
                shown += TerminalText(std::string_view(line).substr(from, tab - from));
                if (tab < line.size())
                    shown += '\t';
            }
            out.Line(shown);
        }
        lineStart = next;
    }
}

int RunTextconv(const std::vector<std::string>& positional)
{
    if (positional.size() != 1)
        return UsageFailure("textconv", "textconv takes FILE");
    const std::string& path = positional[0];
    LineOutput out;
    try {
        MapCellStream map(path);
        const MapHeader& header = map.Header();
        PrintHeader(out, header);
        // The names are made safe for a terminal once, not on every line:
        // the rest of a cell's line is printable ASCII.
        const TextureNames names(header.Textures, TerminalText);
        const auto height = static_cast<std::uint64_t>(header.Height);
        CellPositions positions;
        for (std::span<const TTile> cells; !(cells = map.Next()).empty();) {
            const std::uint64_t first = map.Position() - cells.size();
            // After an early end the stream gives the reset contents of
            // cells that the file does not hold: those are not shown.
            const std::uint64_t held = map.EndedEarly() ? map.CellsRead() : map.Position();
            for (std::uint64_t index = first; index < held; ++index)
                out.LineBy([&](std::string& line) {
                    positions.Append(line, index / height, index % height);
                    AppendCellWords(line, cells[static_cast<std::size_t>(index - first)], names);
                });
        }
        if (map.EndedEarly()) {
            out.Line(EndedAfterText(EndOf(map), PartialCellNote::Said));
            out.Flush();
            WarnEarlyEnd(path, EndOf(map));
        }
        return int{Success};
    } catch (const MapFileError& error) {
        out.Flush();
        // A file that cannot be read at all is refused; one that does not
        // parse is shown as far as it is a map, then as it stands, so that
        // git, which stops at a converter that fails, goes on.
        if (error.ByteOffset == MapFileError::NoOffset)
            return Fail(FileRefused, error.what());
        out.Line(TerminalText(std::string("not a readable map: ") + error.what()));
        PrintRest(out, path, error.ByteOffset);
        out.Flush();
        Warn(std::string("not a readable map: ") + error.what());
        return int{Success};
    }
}

CommandRun Declare(CLI::App& command)
{
    auto positional = std::make_shared<std::vector<std::string>>();
    command.add_option("ARGUMENTS", *positional);
    return [positional] { return RunTextconv(*positional); };
}

const ToolForm Forms[] = {
    {"FILE", "map"},
};

const char* const Summary =
    "Print FILE as text for git's diff, log -p, show and blame: the header,\n"
    "then one line per cell in file order, \"X,Y\" and the cell in words with\n"
    "texture and power-up names. A file that is not a map is shown as far as\n"
    "it reads, then as it stands, with exit status 0 so that git goes on. Set\n"
    "up with tlvtool git-setup, or by hand with\n"
    "git config diff.tlv.textconv 'tlvtool textconv'";

} // namespace

const ToolCommand TextconvCommand = {"textconv", Forms, Summary, {}, "", Declare};

} // namespace talvor
