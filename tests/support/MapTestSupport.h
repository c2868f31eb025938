#pragma once

#include "mapfile/CellFields.h"
#include "mapfile/MapFileIO.h"
#include "mapfile/MapReader.h"
#include "mapfile/MapWriter.h"
#include "support/SampleTiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace talvor::test {

// A map whose every field survives the file: walls hold only wall fields,
// floor only floor fields, and Power follows PowerType.
inline TileGrid RandomStorableGrid(std::int32_t width, std::int32_t height, unsigned seed)
{
    TileGrid grid = TileGrid::CreateReset(width, height);
    std::mt19937 random(seed);
    auto number = [&] {
        switch (random() % 4) {
        case 0: return static_cast<std::int32_t>(random() % 10);
        case 1: return static_cast<std::int32_t>(random());
        case 2: return -static_cast<std::int32_t>(random() % 1000);
        default: return std::int32_t{0};
        }
    };
    auto flag = [&] { return random() % 3 == 0; };
    for (std::size_t i = 0; i < grid.CellCount(); ++i) {
        TTile t;
        t.Wall = random() % 2;
        WithLineFields(t.Wall, [&](const auto& fields) {
            for (std::size_t k = 1; k < fields.size(); ++k)
                SetFieldValue(t, fields[k], fields[k].IsFlag() ? flag() : number());
        });
        DerivePower(t);
        grid.Data()[i] = t;
    }
    return grid;
}

// The lines of `text`, each without its line end `end`; the text must end
// with one (or be empty).
inline std::vector<std::string> Lines(const std::string& text, std::string_view end = "\n")
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "the text must end with a line end";
    return lines;
}

inline std::string WriteToString(const MapFileContents& map)
{
    StringSink sink;
    WriteMapFile(sink, MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
    return sink.Bytes;
}

inline MapReadResult ReadFromString(const std::string& bytes)
{
    return ReadMapFile(MemoryBytes(bytes));
}

inline bool SameGrid(const TileGrid& a, const TileGrid& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (std::size_t i = 0; i < a.CellCount(); ++i)
        if (!(a.Data()[i] == b.Data()[i]))
            return false;
    return true;
}

// Bytes around `at`, printable, for a failure message.
inline std::string BytesAround(std::string_view bytes, std::size_t at)
{
    const std::size_t from = at < 16 ? 0 : at - 16, to = std::min(bytes.size(), at + 16);
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (i == at)
            text += "[>]";
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    if (at >= bytes.size())
        text += "[>](the end)";
    return text;
}

// Compares two byte strings of any size and reports where they first
// differ, with the bytes around that place, never the whole strings.
inline void ExpectSameBytes(std::string_view actual, std::string_view expected,
                            std::source_location where = std::source_location::current())
{
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end())
        return;
    const auto at = static_cast<std::size_t>(a - actual.begin());
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "the bytes differ first at offset " << at << " (actual " << actual.size() << " bytes, expected "
        << expected.size() << ")\n  actual:   " << BytesAround(actual, at) << "\n  expected: "
        << BytesAround(expected, at);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, in no particular order.
inline std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A fresh empty folder under the test's temporary directory.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (::getenv("TMPDIR") ? std::string(::getenv("TMPDIR")) : "/tmp") + "/talvor-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        Path = ::mkdtemp(name.data());
    }
    ~TempFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
    std::string File(const std::string& name) const { return Path + "/" + name; }
    std::vector<std::string> Entries() const { return FolderEntries(Path); }
    std::string Path;
};

// The temporary files of saves (".NAME.tmp-XXXXXX") in a folder.
inline std::vector<std::string> TemporaryFiles(const TempFolder& folder)
{
    std::vector<std::string> temporaries;
    for (const std::string& name : folder.Entries())
        if (name.find(".tmp-") != std::string::npos)
            temporaries.push_back(name);
    return temporaries;
}

// The bytes that end a name in a map file, by name: white space and the
// zero byte.
inline const std::vector<std::pair<std::string, char>>& BytesThatEndAName()
{
    static const std::vector<std::pair<std::string, char>> bytes = {
        {"space", ' '}, {"TAB", '\t'}, {"LF", '\n'}, {"VT", '\v'}, {"FF", '\f'}, {"CR", '\r'}, {"NUL", '\0'}};
    return bytes;
}

} // namespace talvor::test
