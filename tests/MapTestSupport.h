/*
 * Lets tests make random maps, pass them through the map writer and reader in memory, and compare
 * the grids cell by cell. A round trip writes contents to a string, parses that string and checks
 * the resulting grid against the first one, with no disk involved. Tests that need real files work
 * in a temporary folder that lasts as long as its object.
 */
#pragma once

#include "MapFileIO.h"
#include "MapReader.h"
#include "MapWriter.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace talvor::test {

// A map whose every field survives the file: walls hold only wall fields,
// floor only floor fields, and Power follows PowerType.
inline TileGrid RandomStorableGrid(std::int32_t width, std::int32_t height, unsigned seed)
{
    TileGrid grid = TileGrid::CreateReset(width, height);
    // The same size and seed give the same cells with any standard library, as the generator's
    // sequence is fixed and no distribution object is used.
    std::mt19937 random(seed);
    // Each kind of value comes up about a quarter of the time: 0 to 9, any 32-bit pattern
    // (3000000000 becomes -1294967296), 0 down to -999, and plain zero.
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
        t.TopTexture = number();
        if (t.Wall) {
            t.NorthTexture = number();
            t.SouthTexture = number();
            t.EastTexture = number();
            t.WestTexture = number();
            t.Invis = flag();
            t.Indes = flag();
        } else {
            t.PowerType = number();
            // Derived rather than drawn, so the two always agree: type 0 gives false, while 7 or
            // -5 gives true.
            t.Power = t.PowerType != 0;
            t.Spawn = flag();
            t.Flag = flag();
            t.Team = flag();
            t.Ice = flag();
            t.Lava = flag();
            t.Turret = flag();
            t.Burst = flag();
        }
        grid.Data()[i] = t;
    }
    return grid;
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
    // Sizes go first: 2 x 6 and 3 x 4 grids both hold 12 cells, so the loop alone could take them
    // for equal.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (std::size_t i = 0; i < a.CellCount(); ++i)
        if (!(a.Data()[i] == b.Data()[i]))
            return false;
    return true;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh empty folder under the test's temporary directory.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (::getenv("TMPDIR") ? std::string(::getenv("TMPDIR")) : "/tmp") + "/talvor-test-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer with its own
        // terminating zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        Path = ::mkdtemp(name.data());
    }
    ~TempFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
    std::string File(const std::string& name) const { return Path + "/" + name; }
    // Names come in directory order, unsorted; a folder that cannot be opened gives an empty list.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(Path.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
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
