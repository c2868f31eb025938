#include "mapfile/ConflictMarkers.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/ChangedCells.h"
#include "mapfile/MapCellGroup.h"
#include "mapfile/MapCellHalves.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapNames.h"
#include "mapfile/MapReader.h"
#include "support/MapTestSupport.h"
#include "TokenReader.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <random>

using namespace talvor;
using namespace talvor::test;

namespace {

MapFileContents ArenaMap()
{
    MapFileContents map;
    map.Name = "Arena";
    map.Textures = {"rock.bmp", "sand.bmp"};
    map.Tiles = TileGrid::CreateReset(3, 3);
    TTile& corner = map.Tiles.At(0, 0);
    corner.NorthTexture = 1;
    corner.WestTexture = 1;
    TTile& middle = map.Tiles.At(1, 1);
    middle.TopTexture = 1;
    middle.PowerType = 3;
    return map;
}

// The header of a 3 x 1 map and its three all-wall cells, tokens as given.
const std::string WallCell = "1 0 0 0 0 0 0 1\n";

// White space after the last token changes nothing a file says, but it
// makes the reader see every cell with enough bytes behind it for its fast
// path; short files otherwise take only the careful one.
std::string LongPadding()
{
    std::string padding;
    while (padding.size() < 4096)
        padding += " \t\r\n\v\f";
    return padding;
}

// The two ways a table of cases is read: as given, and padded.
const std::pair<const char*, std::string> Paddings[] = {{"as given", ""}, {"padded", LongPadding()}};

} // namespace

TEST(MapWriter, ArenaExampleByteForByte)
{
    const std::string bytes = WriteToString(ArenaMap());
    const std::vector<std::string> lines = Lines(bytes, "\r\n");
    ASSERT_EQ(lines.size(), 18u);
    const std::vector<std::string> header = {"Arena", "3", "3", "0", "", "2", "rock.bmp", "sand.bmp", ""};
    for (std::size_t i = 0; i < header.size(); ++i)
        EXPECT_EQ(lines[i], header[i]) << "line " << i + 1;
    EXPECT_EQ(lines[9], "1\t0\t1\t0\t0\t1\t0\t1");
    EXPECT_EQ(lines[10] + "\r\n", std::string("\x31\x09\x30\x09\x30\x09\x30\x09\x30\x09\x30\x09\x30\x09\x31\x0D\x0A"));
    EXPECT_EQ(lines[13] + "\r\n",
              std::string("\x30\x09\x31\x09\x33\x09\x30\x09\x30\x09\x30\x09\x30\x09\x30\x09\x30\x09\x30\x0D\x0A"));
    const MapReadResult back = ReadFromString(bytes);
    EXPECT_TRUE(back.Map.Tiles.At(1, 1).Power);
}

TEST(MapWriter, LineFormFollowsWallAloneAndDropsTheOtherKindsFields)
{
    TTile wall;
    wall.Wall = true;
    wall.Lava = wall.Spawn = true;
    wall.PowerType = 7;
    wall.TopTexture = -2147483647 - 1;
    EXPECT_EQ(FormatCellLine(wall), "1\t-2147483648\t0\t0\t0\t0\t0\t0\r\n");
    TTile floor;
    floor.Invis = floor.Indes = true;
    floor.NorthTexture = 5;
    floor.Ice = true;
    floor.Power = true; // not stored
    EXPECT_EQ(FormatCellLine(floor), "0\t0\t0\t0\t0\t0\t1\t0\t0\t0\r\n"); // Ice before Lava

    MapFileContents map;
    map.Name = "M";
    map.Tiles = TileGrid::CreateReset(3, 3);
    map.Tiles.At(0, 0) = wall;
    map.Tiles.At(1, 1) = floor;
    const MapReadResult back = ReadFromString(WriteToString(map));
    TTile wallBack;
    wallBack.Wall = true;
    wallBack.TopTexture = wall.TopTexture;
    EXPECT_EQ(back.Map.Tiles.At(0, 0), wallBack);
    TTile floorBack;
    floorBack.Ice = true;
    EXPECT_EQ(back.Map.Tiles.At(1, 1), floorBack); // Power false: kind 0
}

TEST(MapWriter, EmptyTextureListAndEmptyName)
{
    MapFileContents map;
    map.Tiles = TileGrid::CreateReset(1, 1);
    const std::vector<std::string> lines = Lines(WriteToString(map), "\r\n");
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[5], "0");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "1\t0\t0\t0\t0\t0\t0\t1");
}

TEST(MapFile, RoundTripKeepsEveryStoredFieldAndBytes)
{
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {17, 40}, {700, 600}}) {
        MapFileContents map;
        map.Name = std::string(255, 'n');
        map.Textures = {"a.bmp", "a.bmp", "\xe9t\xe9.bmp"};
        map.CaptureTheFlag = true;
        map.Tiles = RandomStorableGrid(w, h, static_cast<unsigned>(w * 31 + h));
        const std::string bytes = WriteToString(map);
        const MapReadResult back = ReadFromString(bytes);
        EXPECT_FALSE(back.EarlyEnd);
        EXPECT_EQ(back.Map.Name, map.Name);
        EXPECT_EQ(back.Map.Textures, map.Textures);
        EXPECT_TRUE(back.Map.CaptureTheFlag);
        EXPECT_TRUE(SameGrid(back.Map.Tiles, map.Tiles)) << w << "x" << h;
        ExpectSameBytes(WriteToString(back.Map), bytes);
    }
}

TEST(TextureList, EveryNameByIndexAndInOrderInAboutItsOwnSize)
{
    std::mt19937 random(5);
    for (const std::size_t longest : {1u, 12u, 255u}) {
        SCOPED_TRACE(longest);
        TextureList list;
        std::vector<std::string> names;
        std::size_t bytes = 0; // what the names take in a file: each and one byte of white space
        for (int i = 0; i < 300000; ++i) {
            std::string name(1 + random() % longest, ' ');
            for (char& c : name)
                c = static_cast<char>('!' + random() % 94);
            list.push_back(name);
            bytes += name.size() + 1;
            names.push_back(std::move(name));
        }
        list.shrink_to_fit(); // as the reader does when the names are in
        ASSERT_EQ(list.size(), names.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < names.size(); ++i)
            wrong += list[i] != names[i];
        EXPECT_EQ(wrong, 0u) << "names found at the wrong index";
        EXPECT_TRUE(std::equal(list.begin(), list.end(), names.begin(), names.end()));
        EXPECT_LE(list.MemoryBytes(), bytes + bytes / 10) << "for " << bytes << " bytes of names";
        EXPECT_TRUE(TextureList(list) == list);
    }
    TextureList list{"a", "b"};
    list.shrink_to_fit(); // and still takes more names, of any length
    EXPECT_THROW(list.push_back(std::string(256, 'x')), std::length_error);
    list.push_back(std::string(255, 'x'));
    EXPECT_EQ(list[2].size(), 255u);
    EXPECT_FALSE(list == (TextureList{"a", "b"}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(MapReader, PowerIsDerivedFromTheKind)
{
    MapFileContents map;
    map.Name = "P";
    map.Tiles = TileGrid::CreateReset(3, 4);
    map.Tiles.At(1, 1).Power = true; // kind 0
    map.Tiles.At(1, 2).PowerType = 5; // Power false
    const MapReadResult back = ReadFromString(WriteToString(map));
    EXPECT_FALSE(back.Map.Tiles.At(1, 1).Power);
    EXPECT_TRUE(back.Map.Tiles.At(1, 2).Power);
}

// How the reader takes tokens: every variant must read like the written form.
TEST(MapReader, TokenRules)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string canonical = "Arena\r\n3\r\n1\r\n1\r\n\r\n1\r\nrock.bmp\r\n\r\n"
                                  "1\t0\t0\t0\t0\t0\t0\t1\r\n0\t0\t3\t0\t1\t1\t1\t0\t0\t1\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n";
    const std::vector<Case> cases = {
        {"canonical", canonical},
        {"LF line ends", "Arena\n3\n1\n1\n\n1\nrock.bmp\n\n1 0 0 0 0 0 0 1\n0 0 3 0 1 1 1 0 0 1\n1 0 0 0 0 0 0 1\n"},
        {"all on one line", "Arena 3 1 1 1 rock.bmp 1 0 0 0 0 0 0 1 0 0 3 0 1 1 1 0 0 1 1 0 0 0 0 0 0 1"},
        {"extra blank lines, VT, FF, lone CR", "\n\nArena\v3\f1\r1\r\n\n\n1 rock.bmp 1 0 0 0 0 0 0 1\r\r0 0 3 0 1 1 1 0 0 1 1 0 0 0 0 0 0 1"},
        {"leading zeros and plus signs", "Arena 003 +1 +1 01 rock.bmp 1 0 0 0 0 0 0 1 00 -0 +3 -0 01 +1 1 0 0 1 1 0 0 0 0 0 0 1"},
        {"trailing text after the last cell", canonical + "whatever 12 x\r\n"},
        {"number directly followed by the next token", "Arena 3 1 1 1 rock.bmp 1 0 0 0 0 0 0 1 0 0 3 0 1 1 1 0 0 1 1 0 0 0 0 0 0 1+"},
    };
    const MapReadResult expected = ReadFromString(canonical);
    ASSERT_EQ(expected.Map.Tiles.Width(), 3);
    ASSERT_EQ(expected.Map.Tiles.Height(), 1);
    EXPECT_EQ(expected.Map.Tiles.At(1, 0).PowerType, 3);
    EXPECT_TRUE(expected.Map.Tiles.At(1, 0).Flag);
    EXPECT_TRUE(expected.Map.Tiles.At(1, 0).Burst);
    for (const auto& [how, padding] : Paddings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + how);
            const MapReadResult got = ReadFromString(c.text + padding);
            EXPECT_FALSE(got.EarlyEnd);
            EXPECT_EQ(got.Map.Name, "Arena");
            EXPECT_TRUE(got.Map.CaptureTheFlag);
            EXPECT_EQ(got.Map.Textures, TextureList{"rock.bmp"});
            EXPECT_TRUE(SameGrid(got.Map.Tiles, expected.Map.Tiles));
        }
    }
}

// A refusal quotes the bad token the same wherever the reader's buffer
// happens to end inside it.
TEST(TokenReader, QuotesTheBadTokenWhereverTheBufferEnds)
{
    for (std::size_t spaces = 0; spaces < 64; ++spaces) {
        const std::string text = std::string(spaces, ' ') + "abcdefghijklmnopqrstuvwxyz 1";
        MemorySource source(text, 0);
        TokenReader reader(source, 0, 32);
        std::int32_t value = 0;
        try {
            reader.Number(value, "the width");
            ADD_FAILURE() << "accepted with " << spaces << " spaces";
        } catch (const MapFileError& error) {
            EXPECT_NE(std::string(error.what()).find("found \"abcdefghijklmnopqrstuvwx\""), std::string::npos)
                << spaces << " spaces: " << error.what();
        }
    }
}

TEST(MapReader, OddButValidHeaders)
{
    // A texture count of -1 gives no names: the next tokens are the first cell's.
    MapReadResult r = ReadFromString("N 1 1 0 -1 1 5 0 0 0 0 0 1");
    EXPECT_TRUE(r.Map.Textures.empty());
    EXPECT_EQ(r.Map.Tiles.At(0, 0).TopTexture, 5);
    // 0x1A is an ordinary byte; a name of exactly 255 bytes reads whole.
    r = ReadFromString("a\x1A" "b 1 1 0 1 " + std::string(255, 't') + " 1 0 0 0 0 0 0 0");
    EXPECT_EQ(r.Map.Name, "a\x1A" "b");
    EXPECT_EQ(r.Map.Textures[0].size(), 255u);
    // Names as tightly packed as the format allows: the first name straight
    // after the count, one byte between names, and no cells.
    r = ReadFromString("N 1 1 0 3a b c");
    EXPECT_EQ(r.Map.Textures, (TextureList{"a", "b", "c"}));
    EXPECT_TRUE(r.EarlyEnd);
    // An empty name line: the width is taken as the name and the rest shifts.
    r = ReadFromString("\r\n2\r\n3\r\n1\r\n\r\n0\r\n\r\n" + WallCell + WallCell + WallCell);
    EXPECT_EQ(r.Map.Name, "2");
    EXPECT_EQ(r.Map.Tiles.Width(), 3);
    EXPECT_EQ(r.Map.Tiles.Height(), 1);
    EXPECT_TRUE(r.Map.CaptureTheFlag == false);
}

TEST(MapReader, EarlyEndKeepsWhatWasReadAndResetsTheRest)
{
    // 3 x 3 map, two cells given, ending at a line boundary.
    const std::string head = "E 3 3 1 0 ";
    MapReadResult r = ReadFromString(head + "0 4 0 0 0 0 0 0 0 0\r\n0 0 0 1 0 0 0 0 0 0\r\n");
    EXPECT_TRUE(r.EarlyEnd);
    EXPECT_EQ(r.CellsRead, 2u);
    EXPECT_FALSE(r.PartialCell);
    EXPECT_FALSE(r.Map.Tiles.At(0, 0).Wall); // read from the file
    EXPECT_EQ(r.Map.Tiles.At(0, 0).TopTexture, 4);
    EXPECT_TRUE(r.Map.Tiles.At(0, 1).Spawn);
    EXPECT_TRUE(r.Map.Tiles.At(0, 2).Wall); // reset contents
    EXPECT_TRUE(r.Map.Tiles.At(0, 2).Indes);
    EXPECT_EQ(r.Map.Tiles.At(1, 1), TTile{});
    EXPECT_TRUE(r.Map.CaptureTheFlag);

    // Ends after the third field of the last cell: that cell takes three
    // fields, the rest keep reset values, the wall fields are cleared.
    std::string full;
    for (int i = 0; i < 8; ++i)
        full += WallCell;
    r = ReadFromString(head + full + "0\t7\t12");
    EXPECT_TRUE(r.EarlyEnd);
    EXPECT_TRUE(r.PartialCell);
    EXPECT_EQ(r.CellsRead, 8u);
    TTile last;
    last.TopTexture = 7;
    last.PowerType = 12;
    last.Power = true;
    EXPECT_EQ(r.Map.Tiles.At(2, 2), last);

    // All cells and nothing more, or with trailing white space: complete.
    r = ReadFromString(head + full + WallCell + "\r\n\r\n  ");
    EXPECT_FALSE(r.EarlyEnd);
    EXPECT_EQ(r.CellsRead, 9u);
    // No cells at all.
    r = ReadFromString(head);
    EXPECT_TRUE(r.EarlyEnd);
    EXPECT_EQ(r.CellsRead, 0u);
    // The file ends inside the first cell, which is read before the grid is made.
    r = ReadFromString(head + "0 7 3");
    EXPECT_TRUE(r.EarlyEnd);
    EXPECT_EQ(r.CellsRead, 0u);
    EXPECT_TRUE(r.PartialCell);
    EXPECT_FALSE(r.Map.Tiles.At(0, 0).Wall);
    EXPECT_FALSE(r.Map.Tiles.At(0, 0).Indes); // a floor cell holds no wall fields
    EXPECT_EQ(r.Map.Tiles.At(0, 0).TopTexture, 7);
    EXPECT_TRUE(r.Map.Tiles.At(0, 0).Power);
    EXPECT_TRUE(r.Map.Tiles.At(1, 0).Wall); // reset contents
}

TEST(MapReader, RefusedFilesSayWhatAndWhere)
{
    struct Case {
        std::string name;
        std::string text;
        std::string message;
        std::string paddedMessage = ""; // where padding gives the file room for what it announces
    };
    std::vector<Case> cases = {
        {"empty file", "", "ends before the map name"},
        {"white space only", " \r\n\t", "ends before the map name"},
        {"no width", "N", "ends before the map width"},
        {"width not a number", "N abc 3 0 0", "Expected the map width (a number) but found \"abc\""},
        {"width zero", "N 0 3 0 0", "map width 0 is outside 1 to 9999"},
        {"height too large", "N 3 10000 0 0", "map height 10000 is outside 1 to 9999"},
        {"negative width", "N -3 3 0 0", "map width -3 is outside"},
        {"flag 2", "N 3 3 2 0", "capture-the-flag flag must be 0 or 1, not 2"},
        {"number past 32 bits", "N 3 3 0 2147483648", "texture count is outside the 32-bit range"},
        {"negative past 32 bits", "N 1 1 0 0 1 -2147483649 0 0 0 0 0 1", "top texture is outside the 32-bit range"},
        {"very long digits", "N 1 1 0 0 1 99999999999999999999 0 0 0 0 0 1", "outside the 32-bit range"},
        {"lone sign", "N 3 3 0 - 0", "Expected the texture count (a number) but found \"-\""},
        {"texture count past the end", "N 3 3 0 5 a b", "texture count 5 is more than the rest of the file can hold: "
                                                        "4 bytes have room for at most 2 names",
         "ends after 2 of the 5 texture names"},
        {"huge texture count", "N 3 3 0 2147483647 a", "texture count 2147483647 is more than the rest of the file can hold"},
        {"names that fit but are not there", "N 3 3 0 3 a b   ", "ends after 2 of the 3 texture names"},
        {"name too long", std::string(256, 'x') + " 1 1 0 0", "map name is longer than 255 bytes"},
        {"texture name too long", "N 1 1 0 1 " + std::string(300, 'x'), "texture name is longer than 255 bytes"},
        {"zero byte where a word begins", std::string("N 1 1 0 1 \0x", 11), "found a zero byte"},
        {"bad cell flag", "N 1 1 0 0 2 0 0 0 0 0 0 1", "Cell (0, 0): The wall flag must be 0 or 1, not 2"},
        {"letter in a cell", "N 2 1 0 0 1 0 0 0 0 0 0 1 0 x", "Cell (1, 0): Expected the top texture (a number) but found \"x\""},
        {"NUL in a cell", std::string("N 1 1 0 0 1 0 \0 0 0 0 0 1", 25), "Cell (0, 0): Expected the north texture (a number) but found \"\\0\""},
    };
    // Each field of a complete wall line and floor line out of its range: a
    // flag of 2, a number one past the 32-bit range.
    struct Field {
        const char* what;
        bool flag;
    };
    const std::pair<const char*, std::vector<Field>> lines[] = {
        {"1", {{"wall flag", true}, {"top texture", false}, {"north texture", false}, {"south texture", false},
               {"east texture", false}, {"west texture", false}, {"invisible flag", true},
               {"indestructible flag", true}}},
        {"0", {{"wall flag", true}, {"top texture", false}, {"power-up kind", false}, {"player spawn flag", true},
               {"flag spawn flag", true}, {"team flag", true}, {"ice flag", true}, {"lava flag", true},
               {"turret flag", true}, {"burst arrow flag", true}}},
    };
    for (const auto& [wall, fields] : lines) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            std::string cell;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                cell += i == f ? (fields[f].flag ? "2" : "2147483648") : i == 0 ? wall : "0";
                cell += i + 1 < fields.size() ? "\t" : "\r\n";
            }
            const std::string what = fields[f].what;
            cases.push_back({std::string(*wall == '1' ? "wall" : "floor") + " line, " + what,
                             "N\r\n1\r\n1\r\n0\r\n\r\n0\r\n\r\n" + cell,
                             "Cell (0, 0): The " + what
                                 + (fields[f].flag ? " must be 0 or 1, not 2" : " is outside the 32-bit range")});
        }
    }
    for (const auto& [how, padding] : Paddings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + ", " + how);
            try {
                ReadFromString(c.text + padding);
                ADD_FAILURE() << "accepted";
            } catch (const MapFileError& error) {
                const std::string& message = padding.empty() || c.paddedMessage.empty() ? c.message : c.paddedMessage;
                EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("byte offset"), std::string::npos) << error.what();
            }
        }
    }
}

TEST(NameRule, OneWordOfOneTo255Bytes)
{
    for (const std::string& name : {std::string("Arena"), std::string(255, 'n'), std::string("\xe9t\xe9.bmp"),
                                    std::string("a\x1a" "b"), std::string("-1")})
        EXPECT_EQ(WhyNameWillNotReadBack(name), "") << name;
    EXPECT_EQ(WhyNameWillNotReadBack(""), "it is empty");
    EXPECT_EQ(WhyNameWillNotReadBack(std::string(256, 'n')), "it is 256 bytes long, more than the 255 a map file keeps");
    for (const auto& [what, byte] : BytesThatEndAName()) {
        SCOPED_TRACE(what);
        const std::string expected = byte == '\0' ? "it holds a zero byte, which ends a name in a map file"
                                                  : "it holds white space, and a map file keeps a name as one word";
        for (const std::string& name : {std::string("a") + byte + "b", byte + std::string("ab"), "ab" + std::string(1, byte)})
            EXPECT_EQ(WhyNameWillNotReadBack(name), expected);
    }
}

// The rule is the reader's: a name passes it exactly when a file written
// with it, as map name and as texture name, reads back with that name.
TEST(NameRule, AgreesWithTheReaderOnEveryByte)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string name = std::string("a") + static_cast<char>(byte) + "b";
        MapFileContents map;
        map.Name = name;
        map.Textures = {name, "t.bmp"};
        map.Tiles = TileGrid::CreateReset(2, 1);
        bool readsBack = false;
        try {
            const MapReadResult back = ReadFromString(WriteToString(map));
            readsBack = !back.EarlyEnd && back.Map.Name == name && back.Map.Textures == map.Textures;
        } catch (const MapFileError&) {
        }
        EXPECT_EQ(readsBack, WhyNameWillNotReadBack(name).empty()) << "byte " << byte;
    }
}

TEST(MapFileIO, LoadRefusalNamesPathLineAndColumn)
{
    TempFolder folder;
    WriteFile(folder.File("bad.tlv"), "Name\r\n10\r\nten\r\n");
    try {
        LoadMapFromPath(folder.File("bad.tlv"));
        FAIL();
    } catch (const MapFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(folder.File("bad.tlv")), std::string::npos) << message;
        EXPECT_NE(message.find("line 3, column 1"), std::string::npos) << message;
    }
    EXPECT_THROW(LoadMapFromPath(folder.File("missing.tlv")), MapFileError);
    EXPECT_THROW(LoadMapFromPath(folder.Path), MapFileError);
}

// A file git merged as text is refused with what happened and where: the
// first line that begins with git's seven '<' and a space or the line's
// end. Other angle brackets are the reader's usual refusal.
TEST(MapFileIO, RefusalNamesATextMergesConflictMarkers)
{
    const std::string header = "Name\r\n3\r\n1\r\n0\r\n\r\n0\r\n\r\n"; // lines 1 to 7
    const std::string cell = "1\t0\t0\t0\t0\t0\t0\t1\r\n";
    std::string far; // the marker after the first 64 KiB the search reads
    while (far.size() < (1u << 16) + 100)
        far += "\r\n";
    const std::uint64_t farLine = 9 + far.size() / 2; // after the header, a cell and the empty lines
    const struct {
        const char* What;
        std::string Bytes;
        std::uint64_t Line; // 0: no markers named
    } cases[] = {
        {"among the cells", header + cell + "<<<<<<< HEAD\r\n" + cell + "=======\r\n" + cell + ">>>>>>> other\r\n" + cell, 9},
        {"in the header", "<<<<<<< ours\nName\n=======\nDuel\n>>>>>>> theirs\n3\n1\n0\n\n0\n\n", 1},
        {"a marker with no label, last in the file", header + cell + "<<<<<<<", 9},
        {"past the first block read", header + cell + far + "<<<<<<< HEAD\n", farLine},
        {"eight angle brackets", header + cell + "<<<<<<<< HEAD\r\n" + cell + cell, 0},
        {"not at a line's start", header + cell + " <<<<<<< HEAD\r\n" + cell + cell, 0},
    };
    TempFolder folder;
    const std::string path = folder.File("big hall.tlv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(path, c.Bytes);
        try {
            LoadMapFromPath(path);
            ADD_FAILURE() << "loaded";
        } catch (const MapFileError& error) {
            const std::string message = error.what();
            if (c.Line == 0) {
                EXPECT_EQ(message.find("conflict markers"), std::string::npos) << message;
                EXPECT_NE(message.find("but found \"<"), std::string::npos) << message;
                continue;
            }
            EXPECT_EQ(message, "Cannot load \"" + path + "\": the file holds a text merge's conflict markers at "
                               "line " + std::to_string(c.Line) + " (git merged it as text; run \"tlvtool git-setup\" "
                               "once in this clone, then \"git checkout -m '" + path + "'\" to merge it again "
                               "as a map)");
            EXPECT_EQ(error.Line, c.Line);
            EXPECT_EQ(error.Column, 1u);
            EXPECT_EQ(error.Path, path);
        }
    }
    // A name that is no file, as standard input's, gets no command to paste.
    for (const std::string name : {"<stdin>", "big hall.tlv (theirs)"}) {
        try {
            LoadMapFromBytes(MemoryBytes(cases[0].Bytes), folder.File(name));
            ADD_FAILURE() << "loaded";
        } catch (const MapFileError& error) {
            EXPECT_NE(std::string(error.what()).find("at line 9 (git merged it as text; run \"tlvtool git-setup\" once "
                                                     "in this clone, then \"git checkout -m\" on the map's path to merge"),
                      std::string::npos)
                << error.what();
        }
    }
}

// A word a shell reads back as it was, whatever it holds.
TEST(ShellWord, QuotesWhatAShellWouldSplitOrExpand)
{
    EXPECT_EQ(ShellWord("/usr/bin/tlvtool"), "/usr/bin/tlvtool");
    for (const std::string word : {"/home/a b/tlvtool", "it's", "$HOME", "a\"b", "x;y", "", "*"}) {
        SCOPED_TRACE(word);
        const std::string quoted = ShellWord(word);
        EXPECT_EQ(quoted.front(), '\'');
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipe[1], 1);
            ::execl("/bin/sh", "sh", "-c", ("printf %s " + quoted).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        std::string echoed;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            echoed.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(echoed, word);
    }
}

// Large files are read by two threads; every layout must read as with one.
TEST(MapFileIO, LargeFilesReadAlikeWhateverTheLayout)
{
    TempFolder folder;
    MapFileContents map;
    map.Name = "Big";
    map.Textures = {"t.bmp"};
    map.Tiles = RandomStorableGrid(1500, 1500, 7);
    const std::string canonical = WriteToString(map);
    ASSERT_GT(canonical.size(), 40u << 20); // past the two-thread threshold

    auto load = [&](const std::string& bytes) {
        WriteFile(folder.File("big.tlv"), bytes);
        return LoadMapFromPath(folder.File("big.tlv"));
    };
    {
        const MapReadResult r = load(canonical);
        EXPECT_FALSE(r.EarlyEnd);
        EXPECT_TRUE(SameGrid(r.Map.Tiles, map.Tiles));
    }
    {
        // Two cells on some lines: the split guess fails and one thread reads on.
        std::string joined = canonical;
        for (std::size_t at = joined.size() / 4, n = 0; n < 1000; ++n) {
            at = joined.find("\r\n", at);
            joined.replace(at, 2, "  ");
            at += 1000;
        }
        const MapReadResult r = load(joined);
        EXPECT_FALSE(r.EarlyEnd);
        EXPECT_TRUE(SameGrid(r.Map.Tiles, map.Tiles));
    }
    {
        // Ends early in the second half: those cells keep reset contents.
        const std::string cut = canonical.substr(0, canonical.size() * 3 / 4);
        const MapReadResult r = load(cut);
        EXPECT_TRUE(r.EarlyEnd);
        const MapReadResult single = ReadFromString(cut);
        EXPECT_EQ(r.CellsRead, single.CellsRead);
        EXPECT_EQ(r.PartialCell, single.PartialCell);
        EXPECT_TRUE(SameGrid(r.Map.Tiles, single.Map.Tiles));
    }
    {
        // A bad token in the second half refuses the whole file.
        std::string bad = canonical;
        bad[bad.size() - 100] = 'q';
        EXPECT_THROW(load(bad), MapFileError);
    }
}

// The two-thread path, made to take small files: every layout, files that
// end early and a bad token after the split read exactly as with one thread.
TEST(MapReader, TwoThreadsReadEveryLayoutAsOneDoes)
{
    MapFileContents map;
    map.Name = "Small";
    map.Tiles = RandomStorableGrid(40, 30, 11);
    const std::string canonical = WriteToString(map);
    std::string joined = canonical; // two cells on some lines around the middle
    for (std::size_t at = canonical.size() * 2 / 5; at < canonical.size() * 3 / 5; at += 100) {
        at = joined.find("\r\n", at);
        joined.replace(at, 2, "  ");
    }
    std::string lineFeeds = canonical;
    lineFeeds.erase(std::remove(lineFeeds.begin(), lineFeeds.end(), '\r'), lineFeeds.end());
    std::string bad = canonical;
    bad[bad.size() - 100] = 'q';
    const std::pair<const char*, std::string> layouts[] = {
        {"the editor's", canonical}, {"joined lines", joined}, {"LF line ends", lineFeeds},
        {"ends in the second half", canonical.substr(0, canonical.size() * 3 / 4)},
        {"ends inside a cell", canonical.substr(0, canonical.size() * 3 / 4 + 3)},
        {"bad token in the second half", bad}};
    MapReadOptions twoThreads;
    twoThreads.TwoThreadBytes = 0;
    twoThreads.TwoThreadCells = 2;
    for (const auto& [name, bytes] : layouts) {
        SCOPED_TRACE(name);
        std::string oneFailure, twoFailure;
        MapReadResult one, two;
        try {
            one = ReadMapFile(MemoryBytes(bytes));
        } catch (const MapFileError& error) {
            oneFailure = error.what();
        }
        try {
            two = ReadMapFile(MemoryBytes(bytes), nullptr, twoThreads);
        } catch (const MapFileError& error) {
            twoFailure = error.what();
        }
        EXPECT_EQ(twoFailure, oneFailure);
        EXPECT_EQ(two.EarlyEnd, one.EarlyEnd);
        EXPECT_EQ(two.CellsRead, one.CellsRead);
        EXPECT_EQ(two.PartialCell, one.PartialCell);
        EXPECT_EQ(two.ShiftedLine, one.ShiftedLine);
        EXPECT_TRUE(SameGrid(two.Map.Tiles, one.Map.Tiles));
    }
}

namespace {

// What reading a file's cells gives: every cell in file order, the refusal,
// the end, and where the cells leave their lines.
struct StreamedCells {
    std::vector<TTile> Cells;
    std::string Failure;
    CellsEnd End;
    CellsOffLines Off;
    bool Split = false;
};

// A map read in two halves at once, whatever its size, the halves joined.
StreamedCells ReadInHalves(const std::string& bytes)
{
    StreamedCells got;
    try {
        const MemoryBytes memory(bytes);
        MapCellStream stream(memory, "map.tlv");
        // Each half's cells, the index of its first, and whether each batch
        // followed the one before.
        struct Half {
            std::vector<TTile> Cells;
            std::uint64_t From = 0;
            bool InOrder = true;
        } first, second;
        auto into = [](Half& half) {
            return [&half](std::uint64_t at, std::span<const TTile> batch) {
                if (half.Cells.empty())
                    half.From = at;
                else
                    half.InOrder = half.InOrder && at == half.From + half.Cells.size();
                half.Cells.insert(half.Cells.end(), batch.begin(), batch.end());
            };
        };
        MapCellHalves halves(stream, 0);
        got.Split = halves.Run(into(first), into(second));
        EXPECT_EQ(first.From, 0u);
        EXPECT_TRUE(first.InOrder);
        got.Cells = std::move(first.Cells);
        if (got.Split) {
            EXPECT_EQ(second.From, got.Cells.size()) << "the second half follows the first";
            EXPECT_TRUE(second.InOrder);
            got.Cells.insert(got.Cells.end(), second.Cells.begin(), second.Cells.end());
        }
        got.End = EndOf(halves.End());
        got.Off = halves.OffTheirLines();
    } catch (const MapFileError& error) {
        got.Failure = error.what();
    }
    return got;
}

// The same read by one stream.
StreamedCells ReadInOne(const std::string& bytes)
{
    StreamedCells got;
    try {
        const MemoryBytes memory(bytes);
        MapCellStream stream(memory, "map.tlv");
        for (std::span<const TTile> batch; !(batch = stream.Next(97)).empty();)
            got.Cells.insert(got.Cells.end(), batch.begin(), batch.end());
        got.End = EndOf(stream);
        got.Off = stream.OffTheirLines();
    } catch (const MapFileError& error) {
        got.Failure = error.what();
    }
    return got;
}

} // namespace

// Two halves read at once give what one stream gives: every cell once and
// in file order, the refusal, the end and where the cells leave their
// lines, both where the split holds (the editor's lines, a cell over two
// lines or a bad token after it, an end in the second half) and where it
// does not (cells that share lines or leave them before it, one line).
TEST(MapCellHalves, ReadEveryLayoutAsOneStreamDoes)
{
    MapFileContents map;
    map.Name = "Halves";
    map.Tiles = RandomStorableGrid(40, 30, 5);
    const std::string canonical = WriteToString(map);
    const std::size_t late = canonical.size() * 4 / 5;
    // A cell over two lines: the cells leave their lines there, and every
    // line after holds one cell less than its number says.
    auto splitCell = [&](std::size_t near) {
        std::string bytes = canonical;
        bytes.replace(bytes.find('\t', bytes.find("\r\n", near)), 1, "\r\n");
        return bytes;
    };
    std::string bad = canonical;
    bad[canonical.find('\t', late) + 1] = 'q';
    std::string joined = canonical; // two cells a line around the middle
    for (std::size_t at = canonical.size() * 2 / 5; at < canonical.size() * 3 / 5; at += 100) {
        at = joined.find("\r\n", at);
        joined.replace(at, 2, "  ");
    }
    std::string oneLine = canonical;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    const struct {
        const char* Name;
        std::string Bytes;
        bool Split;
    } layouts[] = {
        {"the editor's lines", canonical, true},
        {"a cell over two lines after the middle", splitCell(late), true},
        {"a cell over two lines before the middle", splitCell(canonical.size() / 5), false},
        {"a bad token after the middle", bad, true},
        {"ends in the second half", canonical.substr(0, late), true},
        {"ends inside a cell of the second half", canonical.substr(0, late + 3), true},
        {"two cells a line around the middle", joined, false},
        {"one line", oneLine, false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        const StreamedCells one = ReadInOne(layout.Bytes);
        const StreamedCells two = ReadInHalves(layout.Bytes);
        EXPECT_EQ(two.Failure, one.Failure);
        if (!one.Failure.empty())
            continue;
        EXPECT_EQ(two.Split, layout.Split);
        ASSERT_EQ(two.Cells.size(), one.Cells.size());
        EXPECT_TRUE(std::equal(two.Cells.begin(), two.Cells.end(), one.Cells.begin()));
        EXPECT_EQ(two.End.EarlyEnd, one.End.EarlyEnd);
        EXPECT_EQ(two.End.CellsRead, one.End.CellsRead);
        EXPECT_EQ(two.End.PartialCell, one.End.PartialCell);
        EXPECT_EQ(two.Off.Line, one.Off.Line);
        EXPECT_EQ(two.Off.Cell, one.Off.Cell);
        if (std::string(layout.Name).find("over two lines") != std::string::npos) {
            EXPECT_NE(one.Off.Line, 0u);
        }
    }
}

namespace {

// Where a stream over `bytes`, read through in batches of `batch` cells,
// finds the cells stop standing one a line.
CellsOffLines StreamedOffLines(const std::string& bytes, std::size_t batch)
{
    const MemoryBytes memory(bytes);
    MapCellStream stream(memory, "map.tlv");
    while (!stream.Next(batch).empty()) {
    }
    return stream.OffTheirLines();
}

// Every way the whole-map reader reads: each parse path, and two threads.
std::vector<std::pair<const char*, MapReadOptions>> WholeMapReaders()
{
    MapReadOptions careful, scalar, twoThreads;
    careful.Paths = CellPaths::Careful;
    scalar.Paths = CellPaths::Scalar;
    twoThreads.TwoThreadBytes = 0;
    twoThreads.TwoThreadCells = 2;
    return {{"careful", careful}, {"scalar", scalar}, {"all paths", MapReadOptions{}}, {"two threads", twoThreads}};
}

} // namespace

// A field missing or one too many shifts every later cell; the reading
// stays by the tokens, and the reader says on which line the cells stop
// standing one a line, the same on every path, on two threads and read as a
// stream, whatever its batches. A file whose cells never stood one a line
// has no such line.
TEST(MapReader, CellsOffTheirLinesAreFoundWhereTheyStart)
{
    MapFileContents map;
    map.Name = "Lines";
    map.Tiles = TileGrid::CreateReset(40, 30);
    const std::vector<std::string> lines = Lines(WriteToString(map), "\r\n");
    ASSERT_EQ(lines[7], "1\t0\t0\t0\t0\t0\t0\t1"); // cell i stands on line 8 + i
    // The file with `change` made to line `line` (counted from 1).
    auto changed = [&](std::size_t line, const std::function<void(std::string&)>& change) {
        std::vector<std::string> edited = lines;
        change(edited[line - 1]);
        std::string text;
        for (const std::string& l : edited)
            text += l + "\r\n";
        return text;
    };
    const auto dropLast = [](std::string& l) { l.erase(l.rfind('\t')); };
    const auto addOne = [](std::string& l) { l += "\t1"; };
    std::string oneLine;
    for (const std::string& l : lines)
        oneLine += l + " ";
    std::string loose;
    for (std::size_t i = 0; i < lines.size(); ++i)
        loose += (i >= 7 ? "  " : "") + lines[i] + (i % 3 ? "\n" : "\n\n");
    struct Case {
        std::string Name;
        std::string Bytes;
        std::uint64_t Line; // 0: none
        std::uint64_t Cell;
    };
    const std::vector<Case> cases = {
        {"the editor's lines", changed(1, [](std::string&) {}), 0, 0},
        {"a field missing on line 55", changed(55, dropLast), 55, 47},
        {"a field too many on line 900, in the second half", changed(900, addOne), 900, 893},
        {"a field too many on the last line", changed(lines.size(), addOne), lines.size(), 1199},
        {"a cell split over lines 300 and 301",
         changed(300, [](std::string& l) { l.replace(l.find('\t'), 1, "\r\n"); }), 300, 292},
        {"two cells on line 100", changed(100, [](std::string& l) { l += " 1\t0\t0\t0\t0\t0\t0\t1"; }), 100, 93},
        {"every token on one line", oneLine, 0, 0},
        {"blank lines, LF line ends and spaces before the cells", loose, 0, 0},
    };
    const std::vector<std::pair<const char*, MapReadOptions>> ways = WholeMapReaders();
    for (const Case& c : cases) {
        for (const auto& [way, options] : ways) {
            SCOPED_TRACE(c.Name + ", " + way);
            const MapReadResult r = ReadMapFile(MemoryBytes(c.Bytes), nullptr, options);
            EXPECT_EQ(r.ShiftedLine, c.Line);
            if (c.Line != 0) {
                EXPECT_EQ(r.ShiftedCell, c.Cell);
            }
        }
        for (const std::size_t batch : {std::size_t{1}, std::size_t{7}, MapCellStream::BatchCells}) {
            SCOPED_TRACE(c.Name + ", a stream in batches of " + std::to_string(batch));
            const CellsOffLines off = StreamedOffLines(c.Bytes, batch);
            EXPECT_EQ(off.Line, c.Line);
            if (c.Line != 0) {
                EXPECT_EQ(off.Cell, c.Cell);
            }
        }
    }
}

namespace {

// The refusal of reading `bytes` (named "map.tlv") by every reader of the
// cells, each under its name: the whole map (by each path, on two threads),
// a stream in batches, two halves at once, and read beside `other` (a file
// of the same size), first and second, both where they share bytes (up to
// a cell close to a difference) and where each is parsed alone. Empty where
// it reads.
std::vector<std::pair<std::string, std::string>> RefusalsOf(const std::string& bytes, const std::string& other)
{
    std::vector<std::pair<std::string, std::string>> got;
    const MemoryBytes memory(bytes), otherMemory(other);
    const std::vector<std::pair<const char*, MapReadOptions>> ways = WholeMapReaders();
    for (const auto& [way, options] : ways) {
        std::string failure;
        try {
            ReadMapFile(memory, nullptr, options);
        } catch (const MapFileError& error) {
            failure = LocatedMapError("map.tlv", error, memory).what();
        }
        got.emplace_back(std::string("whole map, ") + way, failure);
    }
    for (const std::size_t batch : {std::size_t{1}, std::size_t{7}, MapCellStream::BatchCells}) {
        std::string failure;
        try {
            MapCellStream stream(memory, "map.tlv");
            while (!stream.Next(batch).empty()) {
            }
        } catch (const MapFileError& error) {
            failure = error.what();
        }
        got.emplace_back("stream in batches of " + std::to_string(batch), failure);
    }
    got.emplace_back("two halves", ReadInHalves(bytes).Failure);
    const MapCellGroup::Tuning shared {1, 40, 1, 1}, alone {1u << 20, 0, 1, 1u << 20};
    for (const auto& [tuning, how] : {std::pair{shared, "sharing bytes"}, std::pair{alone, "each alone"}}) {
        for (const bool first : {true, false}) {
            std::string failure;
            try {
                MapCellStream map(memory, "map.tlv"), beside(otherMemory, "other.tlv");
                MapCellGroup group(first ? std::initializer_list<MapCellStream*>{&map, &beside}
                                         : std::initializer_list<MapCellStream*>{&beside, &map},
                                   tuning);
                while (!group.Next().Empty()) {
                }
            } catch (const MapFileError& error) {
                failure = error.what();
            }
            got.emplace_back(std::string("beside another map, ") + (first ? "first, " : "second, ") + how, failure);
        }
    }
    // The changes between the two, walked by two threads: the second half's
    // refusal must know the first half's cells.
    for (const bool first : {true, false}) {
        std::string failure;
        try {
            MapCellStream map(memory, "map.tlv"), beside(otherMemory, "other.tlv");
            ChangedCellOptions options;
            options.TwoThreadBytes = 0;
            ChangedCellWalk walk(first ? map : beside, first ? beside : map, options);
            walk.Run([](const CellChange&) {});
        } catch (const MapFileError& error) {
            failure = error.what();
        }
        got.emplace_back(std::string("changes walked by two threads, ") + (first ? "old" : "new"), failure);
    }
    return got;
}

} // namespace

// A refusal among the cells after the cells stopped standing one a line
// names, at its end, the line where they stopped: the edit that caused it
// lies there, not at the bad field. Every reader gives the same message, the
// shift and the bad field on either side of the middle (also where the cells
// stand one a line again before the middle, so that two threads split
// there); a refusal with no shift before it, or on the shift's own line, has
// no such note.
TEST(MapReader, RefusalNamesTheLineWhereTheCellsLeftTheirLines)
{
    MapFileContents map;
    map.Name = "Lines";
    map.Tiles = TileGrid::CreateReset(40, 30);
    const std::vector<std::string> lines = Lines(WriteToString(map), "\r\n"); // cell i on line 8 + i
    using Change = std::function<void(std::string&)>;
    const Change dropLast = [](std::string& l) { l.erase(l.rfind('\t')); };
    const Change addOne = [](std::string& l) { l += "\t1"; };
    const Change badFirst = [](std::string& l) { l.replace(0, 1, "x"); };
    const Change badExtra = [](std::string& l) { l += "\tx"; };
    const Change spaced = [](std::string& l) { l.replace(l.find('\t'), 1, " "); }; // the same tokens
    // The file with each change made to its line (counted from 1).
    auto changed = [&](const std::vector<std::pair<std::size_t, Change>>& changes) {
        std::vector<std::string> edited = lines;
        for (const auto& [line, change] : changes)
            change(edited[line - 1]);
        std::string text;
        for (const std::string& l : edited)
            text += l + "\r\n";
        return text;
    };
    using Changes = std::vector<std::pair<std::size_t, Change>>;
    struct Case {
        const char* Name;
        Changes Shift;
        std::size_t BadLine;
        Change Bad;
        std::uint64_t Noted; // the line the message ends with; 0: none
    };
    const Case cases[] = {
        {"a field missing on line 55, a bad field on line 70", {{55, dropLast}}, 70, badFirst, 55},
        {"a field too many on line 55, a bad field on line 70", {{55, addOne}}, 70, badFirst, 55},
        {"a field missing on line 55, a bad field in the second half", {{55, dropLast}}, 1000, badFirst, 55},
        {"a field moved from line 55 to line 56, a bad field in the second half", {{55, dropLast}, {56, addOne}},
         1000, badFirst, 55},
        {"a field too many on line 900, a bad field on line 1100", {{900, addOne}}, 1100, badFirst, 900},
        {"the refused cell runs on from line 200 to its bad field", {{200, dropLast}}, 201, badFirst, 200},
        {"no shift before the bad field on line 700", {}, 700, badFirst, 0},
        {"a bad field on line 300, a field missing after it", {{900, dropLast}}, 300, badFirst, 0},
        {"the bad field is the one too many on line 100", {}, 100, badExtra, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Changes both = c.Shift;
        both.emplace_back(c.BadLine, c.Bad);
        // Beside the same file without its bad field and written with a
        // space for a tab a little before it, so that the shift lies in the
        // bytes the two share and the bad field in bytes read apart.
        Changes other = c.Shift;
        other.emplace_back(c.BadLine - 3, spaced);
        const std::vector<std::pair<std::string, std::string>> refusals = RefusalsOf(changed(both), changed(other));
        const std::string& message = refusals.at(0).second;
        ASSERT_NE(message.find(", line " + std::to_string(c.BadLine) + ", column "), std::string::npos) << message;
        const std::string note = " (the cells stop being one per line at line " + std::to_string(c.Noted)
                                 + ": a field is missing or extra there)";
        if (c.Noted != 0) {
            ASSERT_GE(message.size(), note.size());
            EXPECT_EQ(message.substr(message.size() - note.size()), note) << message;
        } else {
            EXPECT_EQ(message.find("one per line"), std::string::npos) << message;
        }
        for (const auto& [reader, refusal] : refusals)
            EXPECT_EQ(refusal, message) << reader;
    }
}

namespace {

// A generated cell list: mostly the editor's lines, with every form the fast
// paths must leave to the careful one mixed in (long, signed, zero-led and
// out-of-range numbers, flags other than 0 and 1, bytes that are not
// tokens, every kind of white space, cells across and beside lines), as
// often as `unusualPercent` says. `wide` makes the usual numbers 1 to 9
// digits long, so that lines reach past the vector path's window.
std::string GeneratedCells(std::mt19937& random, int cells, unsigned unusualPercent, bool wide)
{
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    auto pick = [&](std::initializer_list<const char*> forms) {
        return std::string(*(forms.begin() + random() % forms.size()));
    };
    auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    auto number = [&]() -> std::string {
        if (!chance(unusualPercent))
            return wide ? digits(1 + static_cast<int>(random() % 9)) : std::to_string(random() % (chance(25) ? 100 : 10));
        switch (random() % 8) {
        case 0: return digits(1 + static_cast<int>(random() % 9));
        case 1: return std::to_string(1000000000u + random() % 1147483648u); // ten digits, in range
        case 2: return pick({"2147483647", "2147483648", "4294967296", "99999999999", "00000000000000000001"});
        case 3: return "-" + digits(1 + static_cast<int>(random() % 10));
        case 4: return "+" + digits(1 + static_cast<int>(random() % 3));
        case 5: return "00" + digits(1 + static_cast<int>(random() % 8));
        case 6: return pick({"x", "1x", "-", "+", "1.5", "0x1", "\x80", "7\xff", "", "12 34"});
        default: return std::string(1, '\0') + digits(1);
        }
    };
    auto flag = [&]() -> std::string {
        if (!chance(unusualPercent))
            return random() % 2 ? "1" : "0";
        return pick({"2", "01", "00", "-0", "+1", "10", "1a", "9"});
    };
    auto separator = [&]() -> std::string {
        if (!chance(unusualPercent))
            return "\t";
        if (chance(20)) // not white space: where the vector paths see a field boundary, the careful one refuses
            return pick({",", "x", "\x85"}) + (chance(50) ? std::string(1, '\0') : "");
        return pick({" ", "  ", "\t\t", " \v", "\f", "\r\n", "\n", "\r", "\t \t   \t"});
    };
    std::string text;
    for (int cell = 0; cell < cells; ++cell) {
        const bool wall = random() % 3 == 0;
        std::vector<std::string> fields = {!chance(unusualPercent) ? (wall ? "1" : "0") : flag()};
        WithLineFields(wall, [&](const auto& table) {
            for (std::size_t k = 1; k < table.size(); ++k)
                fields.push_back(table[k].IsFlag() ? flag() : number());
        });
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? separator() : "") + fields[i];
        // The runs of white space without a line end reach past where the
        // vector paths look for one after a short line.
        text += !chance(unusualPercent) ? "\r\n"
                                        : pick({"\n", "", " ", "\r\n\r\n", "\t\r\n", "     ", "         ", "\v\v\v\v\v\v\v"});
    }
    return text;
}

// One fault that takes the cells off their lines from some line on: a line
// loses its last field or gains one, two lines are joined, or one is split.
void MoveCellsOffTheirLines(std::mt19937& random, std::string& cells)
{
    const std::size_t lineEnd = cells.find('\n', random() % (cells.size() + 1));
    if (lineEnd == std::string::npos)
        return;
    const std::size_t end = lineEnd > 0 && cells[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
    const std::size_t lastField = cells.find_last_of(" \t", end == 0 ? 0 : end - 1);
    switch (random() % 4) {
    case 0:
        if (lastField != std::string::npos && lastField > cells.rfind('\n', end == 0 ? 0 : end - 1) + 1)
            cells.erase(lastField, end - lastField);
        break;
    case 1: cells.insert(end, "\t0"); break;
    case 2: cells.replace(end, lineEnd + 1 - end, "\t"); break;
    default:
        if (lastField != std::string::npos)
            cells.replace(lastField, 1, "\r\n");
        break;
    }
}

struct ReadOutcome {
    std::string Failure;
    MapReadResult Result;
};

ReadOutcome ReadWith(const std::string& bytes, const MapReadOptions& options)
{
    ReadOutcome outcome;
    try {
        outcome.Result = ReadMapFile(MemoryBytes(bytes), nullptr, options);
    } catch (const MapFileError& error) {
        outcome.Failure = error.what();
    }
    return outcome;
}

} // namespace

// The fast paths against the careful one: every generated file, cut short
// or not, padded so that the fast paths see every cell or not, read on one
// thread and on two, gives the same verdict, message and map; read as a
// stream in small batches, the same place where the cells leave their lines.
TEST(MapReader, FastPathsReadGeneratedCellsAsTheCarefulPathDoes)
{
    std::mt19937 random(2024);
    MapReadOptions careful;
    careful.Paths = CellPaths::Careful;
    MapReadOptions scalar;
    scalar.Paths = CellPaths::Scalar;
    MapReadOptions all;
    MapReadOptions allInTwo;
    allInTwo.TwoThreadBytes = 0;
    allInTwo.TwoThreadCells = 2;
    const std::pair<const char*, MapReadOptions> ways[] = {
        {"scalar fast path", scalar}, {"all paths", all}, {"all paths, two threads", allInTwo}};
    int accepted = 0, refused = 0, cut = 0, shifted = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 8);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 8);
        std::string bytes = "Diff\r\n" + std::to_string(width) + "\r\n" + std::to_string(height) + "\r\n0\r\n\r\n1\r\nt\r\n\r\n";
        const unsigned unusualPercent[] = {0, 1, 3, 10, 30};
        std::string cells = GeneratedCells(random, width * height, unusualPercent[random() % 5], random() % 4 == 0);
        if (random() % 3 == 0)
            MoveCellsOffTheirLines(random, cells);
        if (random() % 4 == 0) {
            cells.resize(random() % (cells.size() + 1));
            ++cut;
        }
        bytes += cells;
        if (random() % 2)
            bytes += LongPadding();
        const ReadOutcome expected = ReadWith(bytes, careful);
        (expected.Failure.empty() ? accepted : refused)++;
        shifted += expected.Result.ShiftedLine != 0;
        for (const auto& [name, options] : ways) {
            const ReadOutcome got = ReadWith(bytes, options);
            SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round));
            ASSERT_EQ(got.Failure, expected.Failure) << BytesAround(bytes, bytes.size() - cells.size());
            EXPECT_EQ(got.Result.EarlyEnd, expected.Result.EarlyEnd);
            EXPECT_EQ(got.Result.CellsRead, expected.Result.CellsRead);
            EXPECT_EQ(got.Result.PartialCell, expected.Result.PartialCell);
            EXPECT_EQ(got.Result.ShiftedLine, expected.Result.ShiftedLine) << BytesAround(bytes, 40);
            EXPECT_EQ(got.Result.ShiftedCell, expected.Result.ShiftedCell);
            ASSERT_TRUE(SameGrid(got.Result.Map.Tiles, expected.Result.Map.Tiles)) << BytesAround(bytes, 40);
        }
        if (expected.Failure.empty()) {
            SCOPED_TRACE("a stream, round " + std::to_string(round));
            const CellsOffLines off = StreamedOffLines(bytes, 1 + static_cast<std::size_t>(round % 5));
            EXPECT_EQ(off.Line, expected.Result.ShiftedLine) << BytesAround(bytes, 40);
            EXPECT_EQ(off.Cell, expected.Result.ShiftedCell);
        }
    }
    // The generator gives both verdicts, files cut short and cells that stop
    // standing one a line, plenty of times.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);
    EXPECT_GT(cut, 200);
    EXPECT_GT(shifted, 80);
    std::printf("%d accepted, %d refused, %d cut short, %d with cells off their lines\n", accepted, refused, cut, shifted);
}

TEST(MapFileIO, SaveReplacesAtomicallyAndKeepsPermissions)
{
    TempFolder folder;
    const std::string path = folder.File("map.tlv");
    const std::string old(100000, 'o'); // a longer old file
    WriteFile(path, old);
    ::chmod(path.c_str(), 0640);
    // Whoever has the old file open goes on reading the old bytes: the new
    // map is a new file renamed over the name, never the old one rewritten.
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(held, &before), 0);
    MapFileContents map = ArenaMap();
    SaveMapToPath(path, MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
    std::string kept(old.size() + 1, '\0');
    const ssize_t n = ::pread(held, kept.data(), kept.size(), 0);
    ::close(held);
    kept.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ExpectSameBytes(kept, old);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    ExpectSameBytes(ReadFile(path), WriteToString(map));
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"map.tlv"});
}

TEST(MapFileIO, SaveThroughASymbolicLinkReplacesTheFileItPointsTo)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.File("maps").c_str(), 0755), 0);
    const std::string real = folder.File("maps/arena.tlv");
    WriteFile(real, "old contents");
    ::chmod(real.c_str(), 0600);
    // A link relative to its own folder, and a link to that link.
    ASSERT_EQ(::symlink("maps/arena.tlv", folder.File("link.tlv").c_str()), 0);
    ASSERT_EQ(::symlink(folder.File("link.tlv").c_str(), folder.File("chain.tlv").c_str()), 0);
    MapFileContents map = ArenaMap();
    for (const char* name : {"link.tlv", "chain.tlv"}) {
        SCOPED_TRACE(name);
        map.Name = name;
        SaveMapToPath(folder.File(name), MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
        ExpectSameBytes(ReadFile(real), WriteToString(map));
        struct stat info {};
        ASSERT_EQ(::lstat(folder.File(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    char target[64] = {};
    ASSERT_GT(::readlink(folder.File("link.tlv").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "maps/arena.tlv");
    std::vector<std::string> entries = folder.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"chain.tlv", "link.tlv", "maps"}));
    EXPECT_EQ(FolderEntries(folder.File("maps")), std::vector<std::string>{"arena.tlv"});
}

TEST(MapFileIO, CancelledSaveLeavesTheOldFile)
{
    struct CancelAtOnce : ProgressSink {
        bool Report(std::uint64_t, std::uint64_t) override { return false; }
    } cancel;
    TempFolder folder;
    const std::string path = folder.File("map.tlv");
    WriteFile(path, "old contents");
    MapFileContents map = ArenaMap();
    EXPECT_THROW(SaveMapToPath(path, MapFileView{map.Name, map.Textures, false, map.Tiles}, &cancel),
                 OperationCancelled);
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"map.tlv"});
}

// A save whose writes fail part way (the file size limit stands in for a
// full disk) reports the path and leaves the old file as it was.
TEST(MapFileIO, SaveFailingHalfwayKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder.File("map.tlv");
    WriteFile(path, "old contents");
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit {4096, 4096}; // SIGXFSZ keeps its default, which would kill the process
        ::setrlimit(RLIMIT_FSIZE, &limit);
        MapFileContents map;
        map.Name = "Big";
        map.Tiles = RandomStorableGrid(300, 300, 1);
        try {
            SaveMapToPath(path, MapFileView{map.Name, map.Textures, false, map.Tiles});
        } catch (const MapFileError& error) {
            const std::string message = error.what();
            ::_exit(message.find(path) != std::string::npos && message.find("too large") != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save looked successful, 2: the message lacked the path or reason";
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"map.tlv"});
}
