#include "maprecords/MapText.h"

#include "mapcompare/CellWords.h"
#include "mapfile/MapFileTypes.h"
#include "maprecords/TerminalText.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>
#include <vector>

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

// Prints one line of the file as it stands. TABs stay: they are how a
// cell line separates its fields.
void PrintLineAsItStands(LineOutput& out, std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string shown;
    for (std::size_t from = 0, tab; from <= line.size(); from = tab + 1) {
        tab = std::min(line.find('\t', from), line.size());
        shown += TerminalText(line.substr(from, tab - from));
        if (tab < line.size())
            shown += '\t';
    }
    out.Line(shown);
}

// The file as it stands from the line that holds `offset` on, for a file
// that is not a map: what git shows of it then is its text (conflict
// markers, say), not nothing. Read from the bytes the reader read, which
// for a pipe are all there is.
void PrintRest(LineOutput& out, const MapBytes& bytes, std::uint64_t offset)
{
    // Back from `offset` to the start of its line.
    std::uint64_t start = std::min(offset, bytes.Size());
    {
        const std::unique_ptr<ByteSource> before = bytes.Range(0, start);
        std::vector<char> buffer(1u << 16);
        std::uint64_t at = 0, lineStart = 0;
        for (std::size_t n; (n = before->Read(buffer.data(), buffer.size())) > 0; at += n)
            for (std::size_t i = 0; i < n; ++i)
                if (buffer[i] == '\n')
                    lineStart = at + i + 1;
        start = lineStart;
    }
    const std::unique_ptr<ByteSource> rest = bytes.Range(start, bytes.Size() - start);
    std::vector<char> buffer(1u << 16);
    std::string line;
    for (std::size_t n; (n = rest->Read(buffer.data(), buffer.size())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            PrintLineAsItStands(out, line);
            line.clear();
        }
    }
    if (!line.empty())
        PrintLineAsItStands(out, line);
}

} // namespace

MapTextEnd WriteMapText(const MapTextSource& source, LineOutput& out)
{
    MapTextEnd end;
    try {
        std::optional<MapCellStream> stream;
        source.OpenStream(stream);
        MapCellStream& map = *stream;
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
            end.EarlyEnd = EndOf(map);
        }
        return end;
    } catch (const MapFileError& error) {
        // A file that cannot be read at all is refused; one that does not
        // parse is shown as far as it is a map, then as it stands, so that
        // git, which stops at a converter that fails, goes on.
        if (error.ByteOffset == MapFileError::NoOffset)
            throw;
        out.Line(TerminalText(std::string("not a readable map: ") + error.what()));
        try {
            PrintRest(out, source.Bytes(), error.ByteOffset);
        } catch (const std::exception&) {
            // The file could not be read again: what it held stays unshown.
        }
        end.NotAMap = error.what();
        return end;
    }
}

} // namespace talvor
