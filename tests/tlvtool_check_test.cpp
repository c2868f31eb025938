// tlvtool check: the rules a playable map keeps, --strict and --json.
#include "MapTestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace talvor::test;

namespace {

// Cell lines as the file holds them.
const std::string Wall = "1 0 0 0 0 0 0 1";
const std::string Floor = "0 0 0 0 0 0 0 0 0 0";
const std::string Spawn1 = "0 0 0 1 0 0 0 0 0 0";
const std::string Spawn2 = "0 0 0 1 0 1 0 0 0 0";
const std::string Flag1 = "0 0 0 0 1 0 0 0 0 0";
const std::string Flag2 = "0 0 0 0 1 1 0 0 0 0";

// A map one row high with these cells, left to right.
std::string RowMap(bool ctf, const std::vector<std::string>& textures, const std::vector<std::string>& cells)
{
    std::string text = "Row " + std::to_string(cells.size()) + " 1 " + (ctf ? "1 " : "0 ") + std::to_string(textures.size());
    for (const std::string& t : textures)
        text += " " + t;
    for (const std::string& c : cells)
        text += "\n" + c;
    return text + "\n";
}

std::vector<std::string> RulesOf(const nlohmann::json& report)
{
    std::vector<std::string> rules;
    for (const auto& problem : report.at("problems")) {
        std::string rule = problem.at("rule").get<std::string>();
        if (!problem.at("team").is_null()) {
            rule += ':';
            rule += std::to_string(problem.at("team").get<int>());
        }
        rules.push_back(rule);
    }
    return rules;
}

} // namespace

// Each rule's case beside a clean map that differs from it in the one thing
// the rule looks at.
TEST(TlvtoolCheck, RulesAndTheirCleanCounterparts)
{
    struct Case {
        const char* What;
        std::string Map;
        std::vector<std::string> Rules;
    };
    const std::vector<std::string> two = {"rock.bmp", "sand.bmp"};
    const Case cases[] = {
        {"wall face past the list", RowMap(false, two, {"1 0 2 0 0 0 0 1", Spawn1}), {"texture-index"}},
        {"floor top below the list", RowMap(false, two, {"0 -1 0 0 0 0 0 0 0 0", Spawn1}), {"texture-index"}},
        {"indices inside the list", RowMap(false, two, {"1 1 1 0 1 0 0 1", "0 1 0 1 0 0 0 0 0 0"}), {}},
        {"index 1 with no list", RowMap(false, {}, {"0 1 0 1 0 0 0 0 0 0"}), {"texture-index"}},
        {"index 0 with no list (a new map)", RowMap(false, {}, {Wall, Spawn1}), {}},
        {"power-up kind 18", RowMap(false, {}, {"0 0 18 0 0 0 0 0 0 0", Spawn1}), {"power-up-kind"}},
        {"power-up kind -1", RowMap(false, {}, {"0 0 -1 0 0 0 0 0 0 0", Spawn1}), {"power-up-kind"}},
        {"power-up kinds 0 and 17", RowMap(false, {}, {"0 0 17 0 0 0 0 0 0 0", Spawn1, Floor}), {}},
        {"flag spawn without capture-the-flag", RowMap(false, {}, {Flag1, Spawn1}),
         {"flag-spawn-without-capture-the-flag"}},
        {"capture-the-flag without team 2's flag", RowMap(true, {}, {Flag1, Spawn1, Spawn2}),
         {"team-without-flag-spawn:2"}},
        {"capture-the-flag without any flag", RowMap(true, {}, {Spawn1, Spawn2}),
         {"team-without-flag-spawn:1", "team-without-flag-spawn:2"}},
        {"capture-the-flag with both flags and spawns", RowMap(true, {}, {Flag1, Flag2, Spawn1, Spawn2}), {}},
        {"no player spawn", RowMap(false, {}, {Wall, Floor}), {"no-player-spawn"}},
        {"a wall line keeps no spawn", RowMap(false, {}, {Wall, "1 0 0 0 0 0 0 0"}), {"no-player-spawn"}},
        {"capture-the-flag without team 1's spawn", RowMap(true, {}, {Flag1, Flag2, Spawn2}),
         {"team-without-player-spawn:1"}},
        {"capture-the-flag with no spawn at all", RowMap(true, {}, {Flag1, Flag2}), {"no-player-spawn"}},
    };
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(path, c.Map);
        const ToolRun run = RunTool({"check", path, "--strict", "--json"});
        ASSERT_EQ(run.Status, c.Rules.empty() ? 0 : 4) << run.Err;
        const nlohmann::json report = nlohmann::json::parse(run.Out);
        EXPECT_EQ(RulesOf(report), c.Rules) << run.Out;
        // Without --strict problems do not change the exit status.
        EXPECT_EQ(RunTool({"check", path}).Status, 0);
    }
}

TEST(TlvtoolCheck, TextListsTheFirstCellsAndJsonKeepsItsKeys)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    std::vector<std::string> cells(8, "0 0 20 0 0 0 0 0 0 0");
    cells[2] = Floor;
    WriteFile(path, RowMap(false, {}, cells));
    ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("problem: 7 cells have a power-up kind outside 0 to 17: 0,0 1,0 3,0 4,0 5,0 ...\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("problem: the map has no player spawn\n"), std::string::npos) << run.Out;

    run = RunTool({"check", path, "--json"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(run.Out);
    std::vector<std::string> keys;
    for (const auto& item : report.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "name", "width", "height", "capture_the_flag", "textures", "walls",
                                              "floor", "power_ups", "player_spawns", "flag_spawns", "ended_early",
                                              "cells_read", "problems"}));
    EXPECT_EQ(report["width"], 8);
    EXPECT_EQ(report["power_ups"], 7);
    const nlohmann::ordered_json& first = report["problems"][0];
    EXPECT_EQ(first["count"], 7);
    EXPECT_EQ(first["cells"], nlohmann::ordered_json::parse("[[0,0],[1,0],[3,0],[4,0],[5,0]]"));

    // A file that ends early: exit status 3 also with --strict, the report
    // says how many cells were read.
    cells.resize(5);
    WriteFile(path, RowMap(false, {}, cells).replace(4, 1, "8"));
    run = RunTool({"check", path, "--json", "--strict"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["cells_read"], 5);
    EXPECT_NE(run.Err.find("ended after 5 of 8 cells"), std::string::npos) << run.Err;
}

// Names are printed escaped in JSON too, which keeps the output valid UTF-8
// whatever bytes the file holds.
TEST(TlvtoolCheck, JsonEscapesNames)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    WriteFile(path, "E\x1b[2J\xe9 1 1 0 0 1 0 0 0 0 0 0 1");
    const ToolRun run = RunTool({"check", path, "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["name"], "E\\x1B[2J\\xE9");
}

namespace {

// Undoes the terminal escaping: "\\" is a backslash, "\xHH" the byte HH.
std::string ReadBack(const std::string& shown)
{
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\' || i + 1 >= shown.size()) {
            bytes += shown[i];
        } else if (shown[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (shown[i + 1] == 'x' && i + 3 < shown.size()) {
            bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += shown[i]; // not an escape: shows the fault
        }
    }
    return bytes;
}

// The text after "KEY" on the line that begins with it, or "".
std::string LineAfter(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    return at == std::string::npos ? "" : text.substr(at + key.size(), text.find('\n', at) - at - key.size());
}

} // namespace

// Names that differ are printed differently, and each printed name reads
// back to its bytes, on the terminal, in JSON and in diff: the escape byte
// and the four characters "\x1B", a backslash, and the bidirectional
// controls that would reorder the line (U+202E, U+2066) besides text that
// is kept as it is.
TEST(TlvtoolCheck, EscapedNamesReadBackByteForByte)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv");
    WriteFile(base, "Base 1 1 0 0 1 0 0 0 0 0 0 1");
    const std::vector<std::pair<std::string, std::string>> names = {
        {"A\x1b" "B", "A\\x1BB"},
        {"A\\x1BB", "A\\\\x1BB"},
        {"back\\slash", "back\\\\slash"},
        {"left\xe2\x80\xaetxt.exe", "left\\xE2\\x80\\xAEtxt.exe"},
        {"\xe2\x81\xa6isolated\xe2\x81\xa9", "\\xE2\\x81\\xA6isolated\\xE2\\x81\\xA9"},
        {"caf\xc3\xa9\xe2\x80\x8b", "caf\xc3\xa9\xe2\x80\x8b"}, // printable text and a zero-width space stay
    };
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(shown);
        const std::string path = folder.File("m.tlv");
        WriteFile(path, name + " 1 1 0 0 1 0 0 0 0 0 0 1");
        ToolRun run = RunTool({"check", path});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(LineAfter(run.Out, "Name: "), shown);
        EXPECT_EQ(ReadBack(LineAfter(run.Out, "Name: ")), name);
        run = RunTool({"check", path, "--json"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(ReadBack(nlohmann::json::parse(run.Out)["name"].get<std::string>()), name);
        run = RunTool({"diff", base, path});
        EXPECT_EQ(run.Status, 4) << run.Err;
        EXPECT_EQ(ReadBack(LineAfter(run.Out, "Name: Base -> ")), name) << run.Out;
    }
}
