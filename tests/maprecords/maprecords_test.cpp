// The records maprecords builds are the ones tlvtool prints: diff's records
// collected from a comparison, check's record of a map, a merge's conflicts.

#include "maprecords/CheckRecord.h"
#include "maprecords/ConflictRecord.h"
#include "maprecords/DiffRecords.h"
#include "maprecords/ErrorRecord.h"
#include "mapedit/MapMerge.h"
#include "mapedit/MergeTarget.h"
#include "mapfile/ByteIO.h"

#include "support/MapTestSupport.h"
#include "support/MapText.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvor::test {
namespace {

using Json = nlohmann::ordered_json;

// Each line of `text` parsed as one JSON record.
std::vector<Json> JsonLines(const std::string& text)
{
    // Blank lines are skipped. Any other line that isn't valid JSON makes parse throw, which fails
    // the calling test.
    std::vector<Json> records;
    for (const std::string& line : Lines(text))
        if (!line.empty())
            records.push_back(Json::parse(line));
    return records;
}

// A map whose cells differ from place to place, so that the cells tell
// where a resize put it: walls and floors of textures, power-ups and flags
// picked by a fixed sequence.
MapText PatternMap(std::int32_t width, std::int32_t height)
{
    MapText map;
    map.Name = "Pattern";
    map.Width = width;
    map.Height = height;
    map.Textures = {"rock.bmp", "sand.bmp", "moss.bmp", "lava.bmp"};
    // ReplaceCell splits map text at "\r\n", so a pattern map handed to it needs this line end.
    map.LineEnd = "\r\n";
    map.Cells.clear();
    // The state starts from the same value in each call, so equal sizes give equal maps and a test
    // can call this again instead of keeping a copy.
    std::uint32_t state = 12345;
    auto next = [&](std::uint32_t below) {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on; a signed state would
        // overflow.
        state = state * 1103515245u + 12345u;
        // The upper 16 bits are used because the low bits of such a sequence repeat after a few
        // steps, and a remainder by 2 or 4 would show that.
        return std::to_string((state >> 16) % below);
    };
    for (std::int32_t i = 0; i < width * height; ++i) {
        // About one cell in three is a wall of 8 fields, the others floors of 10. Texture numbers
        // stay within 0 to 3, matching the four names listed above.
        if (next(3) == "0")
            map.Cells.push_back("1 " + next(4) + " " + next(4) + " " + next(4) + " " + next(4) + " " + next(4) + " "
                                + next(2) + " " + next(2));
        else
            map.Cells.push_back("0 " + next(4) + " " + next(18) + " " + next(2) + " 0 " + next(2) + " " + next(2)
                                + " 0 0 0");
    }
    return map;
}

// One comparison, run both through the tool and through the library. The status and the two keys
// pin down which kind of output the case has to produce, so that two equally wrong outputs don't
// pass.
struct DiffCase {
    const char* Name;
    MapText Old;
    MapText New;
    // Made from OLD by `tlvtool resize` with these arguments (WIDTH HEIGHT
    // --anchor A) instead of NEW's text, when there are any.
    std::vector<std::string> Resize;
    // Flags and values in pairs: the diff test steps through them two at a time.
    std::vector<std::string> Options; // diff's
    int Status;                       // diff's exit status
    const char* FirstHas;             // a key the headers' record holds
    const char* LastHas;              // a key of the last record
};

// The diff test runs these as pairs; the check test takes the same maps one by one, so a map added
// here is covered by both.
std::vector<DiffCase> DiffCases()
{
    // The default map is 3 by 3. Its cells are stored column by column, so cell X,Y has index X *
    // 3 + Y and Cells[4] is 1,1.
    const MapText base;
    std::vector<DiffCase> cases;
    cases.push_back({"same size, cells changed", base, Changed([](MapText& m) {
                         m.Cells[4] = "0 1 3 1 0 1 0 0 0 1"; // power-up, spawn, team 2, burst
                         m.Cells[0] = "1 1 0 9 0 0 1 1";     // textures, one outside the list
                     }),
                     {}, {}, 4, "new_file", "counts"});
    // Four cells are rewritten against a limit of 2, so the list has to stop before the changes
    // do.
    cases.push_back({"same size, listed up to a limit", base, Changed([](MapText& m) {
                         for (int i : {0, 1, 2, 3})
                             m.Cells[static_cast<std::size_t>(i)] = "1 1 1 1 1 1 0 0";
                     }),
                     {}, {"--limit", "2"}, 4, "new_file", "counts"});
    cases.push_back({"textures, name and capture-the-flag changed", base, Changed([](MapText& m) {
                         m.Name = "Renamed";
                         m.Ctf = true;
                         // The literal is split after \x1B because a hex escape takes in every hex
                         // digit that follows, and the "e" of "etal" is one. The control character
                         // here and the backslash in the next name both need escaping in JSON.
                         m.Textures = {"rock.bmp", "m\x1B" "etal.bmp", "new\\one.bmp"};
                         m.Cells[4] = "0 2 0 0 1 0 0 0 0 0";
                     }),
                     {}, {}, 4, "capture_the_flag", "counts"});
    cases.push_back({"resized with an anchor", PatternMap(12, 10), {}, {"15", "12", "--anchor", "ne"}, {}, 4,
                     "offset", "counts"});
    // The offset given is deliberately not the resize's own: growing 12 columns to 14 about the
    // center shifts X by 1, as the merge test below shows with 3 becoming 4, while this one has X
    // 0.
    cases.push_back({"resized, compared through a given offset", PatternMap(12, 10), {},
                     {"14", "11", "--anchor", "center"}, {"--offset", "0,1"}, 4, "offset", "counts"});
    cases.push_back({"different sizes, unrelated", base, PatternMap(4, 5), {}, {}, 4, "size", "counts"});
    cases.push_back({"NEW ended early", base, Changed([](MapText& m) {
                         // Five of the nine cells remain and the last is cut to three fields, so
                         // the file stops in the middle of a cell. The comparison still finishes
                         // with its counts, but with status 3.
                         m.Cells.resize(5);
                         m.Cells.back() = "0 1 0";
                     }),
                     {}, {}, 3, "new_file", "counts"});
    // The "x" stands where a number belongs. The headers are read before that cell is reached, so
    // their record still comes first, and an error record takes the place of the counts.
    cases.push_back({"OLD refused", Changed([](MapText& m) { m.Cells[2] = "1 0 x 0 0 0 0 1"; }), base, {}, {}, 2,
                     "new_file", "error"});
    return cases;
}

TEST(DiffRecords, CollectedRecordsAreThoseDiffJsonPrints)
{
    for (const DiffCase& c : DiffCases()) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
        WriteFile(oldPath, c.Old.Text());
        if (c.Resize.empty()) {
            WriteFile(newPath, c.New.Text());
        } else {
            // The tool itself makes NEW here, so the offset to be found comes from a real resize
            // and not from a map arranged by hand.
            std::vector<std::string> resize = {"resize", oldPath, newPath};
            resize.insert(resize.end(), c.Resize.begin(), c.Resize.end());
            ASSERT_EQ(RunTool(resize).Status, 0);
        }
        std::vector<std::string> args = {"diff", oldPath, newPath, "--json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.Status, c.Status) << run.Err;

        MapComparisonOptions options;
        // The same options again, in the library's form. Only these two flags are translated; a
        // case with another one needs a branch here, or the two sides would compare differently.
        for (std::size_t i = 0; i + 1 < c.Options.size(); i += 2) {
            if (c.Options[i] == "--limit")
                options.Listed = std::stoull(c.Options[i + 1]);
            // The value isn't parsed: 0,1 is the only offset in the table, and a case with a
            // different one has to change this line too.
            if (c.Options[i] == "--offset")
                options.Offset = CellOffset{0, 1};
        }
        const std::vector<Json> records = DiffFileRecords(oldPath, newPath, options);
        const std::vector<Json> printed = JsonLines(run.Out);
        // Has to stop the test when it fails, since front() and back() below are undefined on an
        // empty vector.
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records, printed) << run.Out;
        // The same bytes, too: the records as diff writes them.
        std::string lines;
        for (const Json& record : records)
            lines += JsonLine(record);
        ExpectSameBytes(lines, run.Out);
        EXPECT_TRUE(records.front().contains(c.FirstHas)) << records.front().dump();
        EXPECT_TRUE(records.back().contains(c.LastHas)) << records.back().dump();
    }
}

TEST(DiffRecords, ResizeIsFoundAndEarlyEndsAreCounted)
{
    // What the table's records rest on: the comparison found the resize's
    // anchor, and tells where a file ended.
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
    WriteFile(oldPath, PatternMap(12, 10).Text());
    ASSERT_EQ(RunTool({"resize", oldPath, newPath, "15", "12", "--anchor", "ne"}).Status, 0);
    const std::vector<Json> records = DiffFileRecords(oldPath, newPath);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()["offset"]["anchors"], "ne") << records.front().dump();
    // All 12 * 10 = 120 old cells have a place in the larger map, and with the right anchor none
    // of them differs.
    EXPECT_EQ(records.back()["counts"]["cells_compared"], 120);
    EXPECT_EQ(records.back()["counts"]["cells_changed"], 0);

    // Only the cells are cut. The header still announces 3 * 3 = 9, which is how six cells read
    // can be told from a complete map.
    WriteFile(newPath, Changed([](MapText& m) { m.Cells.resize(6); }).Text());
    WriteFile(oldPath, MapText{}.Text());
    MapCellStream old(oldPath), now(newPath);
    DiffRecordCollector collector(oldPath, newPath);
    const DiffCounts counts = CompareMapStreams(old, now, {}, collector);
    EXPECT_FALSE(counts.OldEnd.EarlyEnd);
    EXPECT_TRUE(counts.NewEnd.EarlyEnd);
    EXPECT_EQ(counts.NewEnd.CellsRead, 6u);
    EXPECT_EQ(counts.NewEnd.CellCount, 9u);
    // Counts the places compared, not the cells both files supplied: it stays 9 although NEW held
    // 6.
    EXPECT_EQ(counts.Cells, 9u);
}

// The maps of the diff cases, each checked as `check --json --cells all`
// checks it.
TEST(CheckRecord, RecordIsTheOneCheckJsonPrints)
{
    std::vector<MapText> maps;
    for (const DiffCase& c : DiffCases()) {
        maps.push_back(c.Old);
        // A resize case leaves New at its default, which isn't the map that case compares, so it
        // is left out.
        if (c.Resize.empty())
            maps.push_back(c.New);
    }
    maps.push_back(Changed([](MapText& m) {
        m.Ctf = false;
        m.Cells[4] = "0 7 40 1 1 1 0 0 0 0"; // a texture outside the list, no such power-up, a flag
    }));
    for (std::size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE("map " + std::to_string(i) + ":\n" + maps[i].Text());
        TempFolder folder;
        const std::string path = folder.File("map.tlv");
        WriteFile(path, maps[i].Text());
        const ToolRun run = RunTool({"check", path, "--json", "--cells", "all"});
        Json record;
        std::string written;
        try {
            MapCellStream stream(path);
            CellsEnd end;
            // ReportMap reads the cells and fills in `end`, so the summary can only be made after
            // it.
            const MapReport report = ReportMap(stream, AllCells, end);
            const MapSummary summary = SummaryOf(stream.Header(), end);
            record = CheckRecord(path, summary, report.Stats, report.Problems);
            // The record is produced a second way, written out in pieces, and must give the same
            // text as the one built whole.
            WriteCheckRecord(path, summary, report.Stats, report.Problems,
                             [&](const std::string& text) { written += text; });
            EXPECT_EQ(written, JsonLine(record));
        } catch (const MapFileError& error) {
            EXPECT_EQ(run.Status, 2);
            record = JsonErrorRecord(&path, error.what(), &error);
            // Assigned, not appended, so nothing written before the exception stays in front of
            // the error record.
            written = JsonLine(record);
        }
        ExpectSameBytes(written, run.Out);
        EXPECT_EQ(JsonLines(run.Out), std::vector<Json>{record});
    }
}

TEST(CheckRecord, ListsEveryCellOfAProblem)
{
    // A problem's cells, all of them, in file order: [X, Y] pairs.
    const MapText map = Changed([](MapText& m) {
        // With three cells to a column, index 5 is 1,2 (5 / 3 and 5 % 3) and index 8 is 2,2.
        // Texture 9 is outside the list, once in each cell, hence a count of 3.
        for (std::size_t i : {0u, 5u, 8u})
            m.Cells[i] = "1 9 0 0 0 0 0 1";
    });
    TempFolder folder;
    const std::string path = folder.File("map.tlv");
    WriteFile(path, map.Text());
    MapCellStream stream(path);
    CellsEnd end;
    const MapReport report = ReportMap(stream, AllCells, end);
    const Json record = CheckRecord(path, SummaryOf(stream.Header(), end), report.Stats, report.Problems);
    ASSERT_FALSE(record["problems"].empty()) << record.dump();
    const Json& problem = record["problems"][0];
    EXPECT_EQ(problem["rule"], "texture-index");
    EXPECT_EQ(problem["count"], 3);
    EXPECT_EQ(problem["cells"], Json::parse("[[0,0],[1,2],[2,2]]"));
    EXPECT_EQ(record["cells_read"], 9);
    EXPECT_EQ(record["ended_early"], false);
}

// The lines `tlvtool merge` prints for its conflicts, "OUT:PLACE: TEXT" or
// "OUT: TEXT".
std::vector<std::string> ConflictLines(const std::string& text, const std::string& shown)
{
    std::vector<std::string> lines;
    // rfind from position 0 tests for a prefix, which both line forms share. The second test drops
    // other messages about the same output file.
    for (const std::string& line : Lines(text))
        if (line.rfind(shown + ":", 0) == 0 && line.find("conflict: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The cell at X,Y of a map file as the editor writes it, replaced.
void ReplaceCell(std::string& text, std::size_t textures, std::int32_t height, std::int32_t x, std::int32_t y,
                 const std::string& cell)
{
    std::vector<std::string> lines = Lines(text, "\r\n");
    lines[7 + textures + static_cast<std::size_t>(x * height + y)] = cell;
    text.clear();
    for (const std::string& line : lines)
        text += line + "\r\n";
}

// Three versions of one map as file text, and the conflicts that merging them must report.
struct MergeCase {
    const char* Name;
    std::string Base, Ours, Theirs;
    std::vector<std::string> Kinds; // of the conflicts, in order
    bool Moved = false;             // the cell conflicts have a place in BASE
};

TEST(ConflictRecord, RecordsAreTheConflictsMergePrints)
{
    TempFolder folder;
    const MapText base;
    const MapText pattern = PatternMap(12, 10);
    // OURS grew the pattern map (BASE's 3,3 is now 4,4) and changed that
    // cell; THEIRS changed it otherwise.
    const std::string grown = folder.File("grown.tlv"), patternPath = folder.File("pattern.tlv");
    WriteFile(patternPath, pattern.Text());
    ASSERT_EQ(RunTool({"resize", patternPath, grown, "14", "12", "--anchor", "center"}).Status, 0);
    std::string oursGrown = ReadFile(grown);
    // Height 12 here, since OURS is already resized; THEIRS below keeps BASE's height of 10. Both
    // calls therefore reach the same original cell.
    ReplaceCell(oursGrown, 4, 12, 4, 4, "1 1 1 1 1 1 0 0");
    std::string theirsPattern = pattern.Text();
    ReplaceCell(theirsPattern, 4, 10, 3, 3, "1 2 2 2 2 2 0 1");

    const std::vector<MergeCase> cases = {
        {"name, texture and cell", base.Text(), Changed([](MapText& m) {
             // Each of the three values is changed on both sides, and differently, so that neither
             // side can simply be taken.
             m.Name = "Ours";
             m.Textures[1] = "ours.bmp";
             m.Cells[4] = "0 1 3 0 0 0 0 0 0 0";
         }).Text(),
         Changed([](MapText& m) {
             m.Name = "Theirs";
             m.Textures[1] = "the\x1Birs.bmp";
             m.Cells[4] = "0 1 5 0 0 0 0 0 0 0";
         }).Text(),
         {"name", "texture", "cell"}},
        {"a cell a resize moved", pattern.Text(), oursGrown, theirsPattern, {"cell"}, true},
        {"different resizes", base.Text(), Changed([](MapText& m) {
             m.Width = 1;
             // The first three cells are column 0, all that a width of 1 leaves.
             m.Cells.resize(3);
         }).Text(),
         Changed([](MapText& m) {
             m.Height = 1;
             // Indexes 0, 3 and 6 are the top entry of each column, Y 0, so THEIRS is 3 by 1
             // against OURS' 1 by 3.
             m.Cells = {m.Cells[0], m.Cells[3], m.Cells[6]};
         }).Text(),
         {"size"}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string basePath = folder.File("base.tlv"), oursPath = folder.File("ours.tlv"),
                          theirsPath = folder.File("theirs.tlv"), out = folder.File("out.tlv");
        WriteFile(basePath, c.Base);
        WriteFile(oursPath, c.Ours);
        WriteFile(theirsPath, c.Theirs);
        const ToolRun run = RunTool({"merge", basePath, oursPath, theirsPath, "-o", out});
        ASSERT_EQ(run.Status, 1) << run.Err << run.Out;

        const MemoryBytes baseBytes(c.Base), oursBytes(c.Ours), theirsBytes(c.Theirs);
        std::vector<Json> records;
        NoTarget target;
        // The same merge from memory. The paths only name the inputs, and the conflicts are
        // gathered in the order they are reported.
        MergeMaps({{baseBytes, basePath}, {oursBytes, oursPath}, {theirsBytes, theirsPath}}, {}, target,
                  [&](const MergeConflict& conflict) { records.push_back(ConflictRecord(conflict)); });

        std::vector<std::string> kinds, lines;
        for (const Json& record : records) {
            kinds.push_back(record["kind"]);
            const bool cell = record["kind"] == "cell";
            // Only a cell conflict has a place, and only one whose cell a resize moved also says
            // where it was.
            EXPECT_EQ(record["place"].is_null(), !cell) << record.dump();
            EXPECT_EQ(!record["was"].is_null(), cell && c.Moved) << record.dump();
            // Rebuilds the printed line from the record's fields alone, for example "OUT:4,4 (was
            // 3,3): TEXT", so a field that is missing or differs shows up in the comparison below.
            std::string line = out;
            if (cell) {
                line += ':';
                line += record["place"].get<std::string>();
                EXPECT_EQ(record["place"], Json(record["x"].dump() + "," + record["y"].dump()));
            }
            if (!record["was"].is_null()) {
                line += " (was ";
                line += record["was"][0].dump();
                line += ',';
                line += record["was"][1].dump();
                line += ')';
            }
            line += ": ";
            line += record["text"].get<std::string>();
            lines.push_back(line);
        }
        EXPECT_EQ(kinds, c.Kinds);
        // Compares number and order as well as wording.
        EXPECT_EQ(lines, ConflictLines(run.Out, out)) << run.Out;
        if (c.Moved) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0]["place"], "4,4");
            EXPECT_EQ(records[0]["was"], Json::parse("[3,3]"));
        }
    }
}

} // namespace
} // namespace talvor::test
