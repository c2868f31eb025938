// tlvtool check: the rules a playable map keeps, --strict, --json, many maps
// at once and standard input.
#include "mapcheck/MapStatistics.h"
#include "support/MapTestSupport.h"
#include "MemoryGate.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

using namespace talvor;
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
        // Read as no names, as the file format has it, and reported.
        {"texture count -5", "Row 2 1 0 -5\n" + std::string(Wall) + "\n" + Spawn1 + "\n", {"texture-count"}},
        {"texture count 0", "Row 2 1 0 0\n" + std::string(Wall) + "\n" + Spawn1 + "\n", {}},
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

// Each cell of a rule on a line of its own, compiler style, as many as
// --cells says; the rule's count when not every cell is listed.
TEST(TlvtoolCheck, CellLinesAsManyAsAsked)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    std::vector<std::string> cells(8, "0 0 20 0 0 0 0 0 0 0");
    cells[2] = Floor;
    WriteFile(path, RowMap(false, {}, cells));
    const std::string summary = path + ": summary: Row, 8 x 1 cells, not capture-the-flag, 0 textures, 0 walls, "
                                       "8 floor cells, 7 power-ups, 0 player spawns, 0 flag spawns\n";
    auto kind = [&](int x) { return path + ":" + std::to_string(x) + ",0: power-up-kind: a power-up kind outside 0 to 17\n"; };
    const std::string count = path + ": power-up-kind: 7 cells have a power-up kind outside 0 to 17";
    const std::string noSpawn = path + ": no-player-spawn: the map has no player spawn\n";
    struct Case {
        std::vector<std::string> Options;
        std::string Out;
    };
    const Case cases[] = {
        {{}, summary + kind(0) + kind(1) + kind(3) + kind(4) + kind(5) + count + "; the first 5 are listed\n" + noSpawn},
        {{"--cells", "0"}, summary + count + "\n" + noSpawn},
        {{"--cells", "2", "--quiet"}, kind(0) + kind(1) + count + "; the first 2 are listed\n" + noSpawn},
        {{"--cells", "1", "--quiet"}, kind(0) + count + "; the first is listed\n" + noSpawn},
        {{"--cells", "7", "--quiet"}, kind(0) + kind(1) + kind(3) + kind(4) + kind(5) + kind(6) + kind(7) + noSpawn},
        {{"--cells", "all", "--quiet"}, kind(0) + kind(1) + kind(3) + kind(4) + kind(5) + kind(6) + kind(7) + noSpawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Options));
        std::vector<std::string> args = {"check", path};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, "");
    }
    for (const char* bad : {"-1", "x", "", "2x", "ALL"}) {
        const ToolRun run = RunTool({"check", path, "--cells", bad});
        EXPECT_EQ(run.Status, 1) << bad;
        EXPECT_NE(run.Err.find("--cells needs"), std::string::npos) << run.Err;
    }
}

TEST(TlvtoolCheck, JsonKeepsItsKeysAndListsAsAsked)
{
    TempFolder folder;
    const std::string path = folder.File("m.tlv");
    std::vector<std::string> cells(8, "0 0 20 0 0 0 0 0 0 0");
    cells[2] = Floor;
    WriteFile(path, RowMap(false, {}, cells));
    ToolRun run = RunTool({"check", path, "--json"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    nlohmann::ordered_json report = nlohmann::ordered_json::parse(run.Out);
    std::vector<std::string> keys;
    for (const auto& item : report.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "name", "width", "height", "capture_the_flag", "textures", "walls",
                                              "floor", "power_ups", "player_spawns", "flag_spawns", "ended_early",
                                              "cells_read", "problems"}));
    EXPECT_EQ(report["file"], path);
    EXPECT_EQ(report["width"], 8);
    EXPECT_EQ(report["power_ups"], 7);
    const nlohmann::ordered_json& first = report["problems"][0];
    EXPECT_EQ(first["count"], 7);
    EXPECT_EQ(first["cells"], nlohmann::ordered_json::parse("[[0,0],[1,0],[3,0],[4,0],[5,0]]"));
    EXPECT_EQ(first["message"], "7 cells have a power-up kind outside 0 to 17");
    run = RunTool({"check", path, "--json", "--cells", "all"});
    EXPECT_EQ(nlohmann::json::parse(run.Out)["problems"][0]["cells"].size(), 7u);
    run = RunTool({"check", path, "--json", "--cells", "1"});
    EXPECT_EQ(nlohmann::json::parse(run.Out)["problems"][0]["cells"], nlohmann::json::parse("[[0,0]]"));

    // A file that ends early: exit status 3 also with --strict, the report
    // says how many cells were read.
    cells.resize(5);
    WriteFile(path, RowMap(false, {}, cells).replace(4, 1, "8"));
    run = RunTool({"check", path, "--json", "--strict"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["cells_read"], 5);
    EXPECT_NE(run.Err.find("ended after 5 of 8 cells"), std::string::npos) << run.Err;
}

// Many maps in one run: each reported in the order given whatever the
// threads, the worst exit status of all, and in JSON one line each, an
// error record for a file that cannot be read.
TEST(TlvtoolCheck, ManyFilesInOrderWithTheWorstStatus)
{
    TempFolder folder;
    const std::string good = folder.File("good.tlv"), problem = folder.File("problem.tlv"),
                      shortMap = folder.File("short.tlv"), bad = folder.File("bad.tlv"), missing = folder.File("none.tlv");
    WriteFile(good, RowMap(false, {}, {Wall, Spawn1}));
    WriteFile(problem, RowMap(false, {}, {Wall, Floor}));
    WriteFile(shortMap, RowMap(false, {}, {Wall, Spawn1}).replace(4, 1, "3"));
    WriteFile(bad, "Row 2 1 0 0\n1 0 0 0 0 0 0 1\n0 0 x 0 0 0 0 0 0 0\n");
    struct Case {
        std::vector<std::string> Files;
        bool Strict;
        int Status;
    };
    const Case cases[] = {
        {{good}, false, 0},
        {{good, problem}, false, 0},
        {{good, problem}, true, 4},
        {{problem, shortMap, good}, true, 3},
        {{shortMap, problem, bad}, true, 2},
        {{missing, good}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Files));
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.Files.begin(), c.Files.end());
        if (c.Strict)
            args.push_back("--strict");
        args.push_back("--jobs");
        args.push_back("1");
        const ToolRun one = RunTool(args);
        EXPECT_EQ(one.Status, c.Status) << one.Err;
        // Every line names its file, and the files come in the order given.
        std::size_t at = 0;
        for (const std::string& file : c.Files) {
            if (file == bad || file == missing)
                continue;
            const std::size_t found = one.Out.find(file + ": summary: ", at);
            ASSERT_NE(found, std::string::npos) << file << "\n" << one.Out;
            at = found + 1;
        }
        args.back() = "3";
        const ToolRun three = RunTool(args);
        EXPECT_EQ(three.Status, c.Status);
        EXPECT_EQ(three.Out, one.Out);
        EXPECT_EQ(three.Err, one.Err);

        args.push_back("--json");
        const ToolRun json = RunTool(args);
        EXPECT_EQ(json.Status, c.Status);
        std::istringstream lines(json.Out);
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            ASSERT_LT(count, c.Files.size()) << json.Out;
            const nlohmann::json record = nlohmann::json::parse(line);
            EXPECT_EQ(record["file"], c.Files[count]);
            EXPECT_EQ(record.contains("error"), c.Files[count] == bad || c.Files[count] == missing) << line;
        }
        EXPECT_EQ(count, c.Files.size());
    }

    // The error records: the message as on stderr, the place of a parse error.
    const ToolRun run = RunTool({"check", "--json", bad, missing});
    EXPECT_EQ(run.Status, 2);
    std::istringstream lines(run.Out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    nlohmann::json error = nlohmann::json::parse(line)["error"];
    EXPECT_EQ(error["line"], 3);
    EXPECT_EQ(error["column"], 5);
    EXPECT_NE(run.Err.find("tlvtool: " + error["message"].get<std::string>() + "\n"), std::string::npos) << run.Err;
    ASSERT_TRUE(std::getline(lines, line));
    error = nlohmann::json::parse(line)["error"];
    EXPECT_TRUE(error["line"].is_null());
    EXPECT_TRUE(error["column"].is_null());
    EXPECT_EQ(error["message"], "Cannot open \"" + missing + "\": No such file or directory");

    for (const char* jobs : {"0", "-2", "x"})
        EXPECT_EQ(RunTool({"check", good, "--jobs", jobs}).Status, 1) << jobs;
}

// Forty maps checked by four threads, some long to report and some short:
// the same bytes as one thread gives.
TEST(TlvtoolCheck, ThreadsKeepTheOrderOfManyMaps)
{
    TempFolder folder;
    std::vector<std::string> args = {"check", "--cells", "all"};
    for (int i = 0; i < 40; ++i) {
        const std::string path = folder.File(std::to_string(100 + i) + ".tlv");
        std::vector<std::string> cells(i % 3 == 0 ? 400 : 3, i % 2 ? "0 0 20 0 0 0 0 0 0 0" : Spawn1);
        WriteFile(path, RowMap(false, {}, cells));
        args.push_back(path);
    }
    args.insert(args.end(), {"--jobs", "1"});
    const ToolRun one = RunTool(args);
    args.back() = "4";
    const ToolRun four = RunTool(args);
    EXPECT_EQ(one.Status, 0);
    EXPECT_EQ(four.Status, 0);
    EXPECT_GT(one.Out.size(), 40000u);
    ExpectSameBytes(four.Out, one.Out);
}

// Grids that do not fit together wait for each other; one larger than the
// room still goes, alone.
TEST(TlvtoolCheck, MemoryGateHoldsGridsThatDoNotFitTogether)
{
    talvor::MemoryGate gate(100);
    gate.Enter(60);
    gate.Enter(40); // fits beside it
    std::atomic<bool> entered {false};
    std::thread other([&] {
        gate.Enter(60);
        entered = true;
        gate.Leave(60);
        gate.Enter(500); // alone, larger than the room
        gate.Leave(500);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered); // 60 + 40 + 60 > 100
    gate.Leave(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered); // 60 + 60 > 100
    gate.Leave(60);
    other.join();
    EXPECT_TRUE(entered);
}

// "-" reads the map from standard input, from a pipe or a file, and names
// it <stdin>; a parse error is placed in what was read.
TEST(TlvtoolCheck, StandardInput)
{
    TempFolder folder;
    const std::string good = folder.File("good.tlv");
    const std::string map = RowMap(false, {}, {Wall, Spawn1});
    WriteFile(good, map);
    RunOptions piped;
    piped.Input = map;
    ToolRun run = RunTool({"check", good, "-", "--json"}, piped);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::size_t split = run.Out.find('\n') + 1;
    EXPECT_EQ(nlohmann::json::parse(run.Out.substr(split))["file"], "<stdin>");
    nlohmann::json fromFile = nlohmann::json::parse(run.Out.substr(0, split));
    fromFile["file"] = "<stdin>";
    EXPECT_EQ(nlohmann::json::parse(run.Out.substr(split)), fromFile);

    RunOptions redirected;
    redirected.InputFile = good;
    run = RunTool({"check", "-", "--quiet"}, redirected);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");

    piped.Input = "Row 2 1 0 0\n1 0 0 0 0 0 0 1\n0 0 x\n";
    run = RunTool({"check", "-"}, piped);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("Cannot load \"<stdin>\", line 3, column 5: "), std::string::npos) << run.Err;
    piped.Input = map.substr(0, map.size() - 4);
    run = RunTool({"check", "-"}, piped);
    EXPECT_EQ(run.Status, 3);
    EXPECT_NE(run.Err.find("\"<stdin>\" ended after 1 of 2 cells"), std::string::npos) << run.Err;
    EXPECT_EQ(RunTool({"check", "-", good, "-"}, piped).Status, 1);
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
        // The summary line: "FILE: summary: NAME, ..." (a name holds no space).
        const std::string summary = LineAfter(run.Out, ": summary: ");
        EXPECT_EQ(summary.substr(0, summary.find(", ")), shown);
        EXPECT_EQ(ReadBack(summary.substr(0, summary.find(", "))), name);
        run = RunTool({"check", path, "--json"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(ReadBack(nlohmann::json::parse(run.Out)["name"].get<std::string>()), name);
        run = RunTool({"diff", base, path});
        EXPECT_EQ(run.Status, 4) << run.Err;
        EXPECT_EQ(ReadBack(LineAfter(run.Out, "Name: Base -> ")), name) << run.Out;
    }
}

namespace {

// A 10 x 10 map, one cell a line from line 8 on, with `change` made to the
// line of cell `cell` (line 8 + cell).
std::string TenByTen(int cell, const std::function<void(std::string&)>& change)
{
    std::string text = "Shift\r\n10\r\n10\r\n0\r\n\r\n0\r\n\r\n";
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            std::string line = x == 0 || y == 0 || x == 9 || y == 9 ? "1\t0\t0\t0\t0\t0\t0\t1" : "0\t0\t0\t1\t0\t0\t0\t1\t0\t0";
            if (x * 10 + y == cell)
                change(line);
            text += line + "\r\n";
        }
    return text;
}

} // namespace

// A line with a field missing or one too many shifts every later cell: check
// names the line as a problem and copy warns with it, while both read the
// file by its tokens as before (23 of 100 cells change in such a file).
TEST(TlvtoolCheck, CellsOffTheirLinesAreNamedByLine)
{
    struct Case {
        const char* What;
        std::string Map;
        int Line;
        std::string FirstCell; // the first cell read from the wrong fields, as JSON and as text
        std::string At;
        int Status;            // of check --strict, and of copy (3: the file then ends early)
    };
    const auto dropLast = [](std::string& l) { l.erase(l.rfind('\t')); };
    const auto addOne = [](std::string& l) { l += "\t0"; };
    const Case cases[] = {
        {"a field missing on line 55", TenByTen(47, dropLast), 55, "[[4,7]]", "4,7", 3},
        {"a field too many on line 55", TenByTen(47, addOne), 55, "[[4,8]]", "4,8", 3},
        {"a field too many on the last line", TenByTen(99, addOne), 107, "[[9,9]]", "9,9", 4},
    };
    TempFolder folder;
    const std::string path = folder.File("he.tlv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string message = "the cells stop being one per line at line " + std::to_string(c.Line)
                                    + ", as when a line lacks a field or has one too many: from cell (";
        WriteFile(path, c.Map);
        ToolRun run = RunTool({"check", path, "--strict", "--json"});
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        const nlohmann::json report = nlohmann::json::parse(run.Out);
        ASSERT_EQ(RulesOf(report).at(0), "cells-off-their-lines") << run.Out;
        EXPECT_EQ(report["problems"][0]["cells"], nlohmann::json::parse(c.FirstCell));
        EXPECT_EQ(report["problems"][0]["message"].get<std::string>().rfind(message, 0), 0u) << run.Out;
        run = RunTool({"check", path});
        EXPECT_NE(run.Out.find(path + ":" + c.At + ": cells-off-their-lines: " + message), std::string::npos) << run.Out;

        const MapReadResult before = LoadMapFromPath(path);
        run = RunTool({"copy", path, path});
        EXPECT_EQ(run.Status, c.Status == 4 ? 0 : 3) << run.Err;
        EXPECT_NE(run.Err.find("tlvtool: warning: \"" + path + "\": " + message), std::string::npos) << run.Err;
        EXPECT_TRUE(SameGrid(LoadMapFromPath(path).Map.Tiles, before.Map.Tiles)) << "read by the tokens, as before";
    }
    WriteFile(path, TenByTen(0, [](std::string&) {}));
    const ToolRun clean = RunTool({"check", path, "--strict"});
    EXPECT_EQ(clean.Status, 0) << clean.Out;
}

// A map refused for a bad field after its cells left their lines: every
// command that reads it says, at the end of the refusal, on which line they
// stopped being one per line (where the hand edit is); with no shift before
// the bad field, the refusal has no such note.
TEST(TlvtoolCheck, RefusalNamesTheLineWhereTheCellsLeftTheirLines)
{
    TempFolder folder;
    const std::string clean = folder.File("clean.tlv"), map = folder.File("bad hall.tlv");
    const std::string out = folder.File("out.tlv"), png = folder.File("out.png");
    WriteFile(clean, TenByTen(0, [](std::string&) {}));
    // Line 55 lacks its last field (or not); line 70 begins with a token
    // that is no number.
    auto withBadLine70 = [](std::string text) {
        std::vector<std::string> lines = Lines(text, "\r\n");
        lines.at(69).replace(0, 1, "x");
        text.clear();
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    };
    const std::string shifted = withBadLine70(TenByTen(47, [](std::string& l) { l.erase(l.rfind('\t')); }));
    const std::string unshifted = withBadLine70(TenByTen(0, [](std::string&) {}));
    struct Command {
        std::vector<std::string> Arguments;
        int Status;
        bool OnOutput; // textconv shows the refusal in its text, for git's diff to go on
    };
    const Command commands[] = {
        {{"check", map}, 2, false},
        {{"copy", map, out}, 2, false},
        {{"render", map, png}, 2, false},
        {{"diff", clean, map}, 2, false},
        {{"textconv", map}, 0, true},
        {{"resize", map, out, "12", "12"}, 2, false},
        {{"merge", clean, clean, map, "-o", out}, 2, false},
    };
    const std::string note = " (the cells stop being one per line at line 55: a field is missing or extra there)\n";
    for (const bool shift : {true, false}) {
        WriteFile(map, shift ? shifted : unshifted);
        for (const Command& command : commands) {
            SCOPED_TRACE(command.Arguments[0] + (shift ? ", cells off their lines at line 55" : ", no shift"));
            const ToolRun run = RunTool(command.Arguments);
            EXPECT_EQ(run.Status, command.Status) << run.Err;
            const std::string& said = command.OnOutput ? run.Out : run.Err;
            const std::size_t refusal = said.find("\"" + map + "\", line 70, column 1: ");
            ASSERT_NE(refusal, std::string::npos) << said;
            const std::string line = said.substr(refusal, said.find('\n', refusal) + 1 - refusal);
            if (shift) {
                ASSERT_GE(line.size(), note.size()) << said;
                EXPECT_EQ(line.substr(line.size() - note.size()), note) << said;
            } else {
                EXPECT_EQ(line.find("one per line"), std::string::npos) << said;
            }
        }
    }
}

// Statistics gathered of two halves of a map and joined count and list the
// cells as those of the whole map do, wherever the map is split and however
// many cells are listed: what check does when it reads a large file's two
// halves at once.
TEST(MapStatisticsTest, HalvesJoinedCountAndListAsTheWholeMap)
{
    for (const bool captureTheFlag : {false, true}) {
        MapFileContents map;
        map.Tiles = RandomStorableGrid(30, 20, captureTheFlag ? 3 : 4);
        map.Textures = TextureList {"a", "b", "c"};
        map.CaptureTheFlag = captureTheFlag;
        const std::span<const TTile> cells(map.Tiles.Data(), map.Tiles.CellCount());
        for (const std::uint64_t listed : {std::uint64_t {0}, std::uint64_t {1}, std::uint64_t {5}, AllCells}) {
            const MapStatistics whole = GridStatistics(map, listed);
            const std::vector<MapProblem> expected = whole.Problems();
            ASSERT_GE(expected.size(), 2u) << "a map with problems of several rules";
            for (const std::size_t split : {std::size_t {0}, std::size_t {1}, std::size_t {37}, cells.size() / 2,
                                            cells.size() - 1, cells.size()}) {
                SCOPED_TRACE("listed " + std::to_string(listed) + ", split at " + std::to_string(split)
                             + (captureTheFlag ? ", capture-the-flag" : ""));
                MapStatistics first(map.Textures.size(), captureTheFlag, listed), second = first;
                first.Add(0, cells.first(split), map.Tiles.Height());
                second.Add(split, cells.subspan(split), map.Tiles.Height());
                first.Join(second);
                EXPECT_EQ(first.Walls, whole.Walls);
                EXPECT_EQ(first.Floor, whole.Floor);
                EXPECT_EQ(first.PowerUps, whole.PowerUps);
                EXPECT_EQ(first.PlayerSpawns, whole.PlayerSpawns);
                EXPECT_EQ(first.FlagSpawns, whole.FlagSpawns);
                const std::vector<MapProblem> got = first.Problems();
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].Rule, expected[i].Rule);
                    EXPECT_EQ(got[i].Team, expected[i].Team);
                    EXPECT_EQ(got[i].Count, expected[i].Count);
                    EXPECT_EQ(got[i].FirstCells, expected[i].FirstCells) << got[i].Rule;
                    EXPECT_EQ(got[i].Message, expected[i].Message);
                }
            }
        }
    }
}
