// What check and merge add for a person at a terminal: a last line with the
// editor command for the first cell to look at. Never without a terminal,
// where scripts read the output.
#include "EditorCommand.h"
#include "mapfile/ConflictMarkers.h"
#include "support/MapTestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

using namespace talvor;
using namespace talvor::test;

namespace {

// Writes a 10 x 10 map file. The change runs last, on a reset grid that already has its spawn, so
// two files saved here differ only in what their lambdas set and in the name.
void Save(const std::string& path, const std::function<void(TileGrid&)>& change, const std::string& name = "Arena")
{
    TileGrid grid = TileGrid::CreateReset(10, 10);
    grid.At(5, 5).Spawn = true; // no map-level problem
    change(grid);
    SaveMapToPath(path, MapFileView {name, {"rock.bmp"}, false, grid});
}

} // namespace

// Each case runs twice with the same arguments and input, without and then with a terminal, and
// the two runs may differ only by the last line of standard output.
TEST(TlvtoolTerminal, CheckAndMergeEndWithTheEditorCommandOnATerminalOnly)
{
    TempFolder folder;
    // The space in this name makes the expected command quote the whole argument, cell included.
    const std::string bad = folder.File("bad map.tlv"), clean = folder.File("clean.tlv");
    const std::string base = folder.File("base.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv");
    const std::string north = folder.File("north.tlv"), south = folder.File("south.tlv");
    const std::string out = folder.File("merged.tlv");
    Save(bad, [](TileGrid& g) {
        // Cells count column by column: 7,3 is expected as the first problem although 8,1 lies in
        // a higher row.
        g.At(7, 3).PowerType = 30; // outside the power-up list
        g.At(8, 1).PowerType = 31;
    });
    Save(clean, [](TileGrid&) {});
    Save(base, [](TileGrid&) {});
    // Both sides change cells 3,4 and 6,2, each in its own way. The expected line names 3,4, the
    // lower column.
    Save(ours, [](TileGrid& g) {
        g.At(3, 4).Lava = true;
        g.At(6, 2).Ice = true;
    });
    Save(theirs, [](TileGrid& g) {
        g.At(3, 4).Wall = true;
        g.At(6, 2).Turret = true;
    });
    // These differ from the base and from each other in the map name alone, so their conflict has
    // no cell to open.
    Save(north, [](TileGrid&) {}, "North");
    Save(south, [](TileGrid&) {}, "South");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line; // the last line on a terminal; empty: none
        std::optional<std::string> input = std::nullopt;
    };
    const std::string firstProblem = "open the first problem cell in the editor: talvor-editor '" + bad + ":7,3'";
    // A clean file ahead of the bad one must not hide the problem, and a merge that prefers one
    // side still exits 1 and names the conflict.
    const Case cases[] = {
        {{"check", bad}, 0, firstProblem},
        {{"check", clean, bad, clean}, 0, firstProblem},
        {{"check", "--strict", "--cells", "all", bad}, 4, firstProblem},
        {{"check", clean}, 0, ""},
        {{"check", "--json", bad}, 0, ""},
        {{"check", "--quiet", bad}, 0, ""},
        {{"check", "-"}, 0, "", ReadFile(bad)}, // standard input has no name to open
        {{"merge", base, ours, theirs, "-o", out}, 1,
         "open the first conflict in the editor: talvor-editor " + out + ":3,4"},
        {{"merge", base, ours, theirs, "-o", out, "--prefer", "theirs"}, 1,
         "open the first conflict in the editor: talvor-editor " + out + ":3,4"},
        {{"merge", base, ours, ours, "-o", out}, 0, ""},
        {{"merge", base, north, south, "-o", out}, 1, ""}, // a conflict, but in no cell
    };
    for (const Case& c : cases) {
        RunOptions plain, terminal;
        plain.Input = terminal.Input = c.input;
        terminal.Terminal = true;
        const ToolRun piped = RunTool(c.args, plain);
        const ToolRun shown = RunTool(c.args, terminal);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(piped.Status, c.status) << what << piped.Err;
        EXPECT_EQ(shown.Status, c.status) << what << shown.Err;
        EXPECT_EQ(shown.Err, piped.Err) << what;
        // Needed beside the next check: where no line is expected, a command printed in both runs
        // would still compare equal there.
        EXPECT_EQ(piped.Out.find("talvor-editor"), std::string::npos) << what;
        EXPECT_EQ(shown.Out, piped.Out + (c.line.empty() ? "" : c.line + "\n")) << what;
    }
}

TEST(TlvtoolTerminal, TheCommandReadsBackInTheShellAsTheFileIsNamed)
{
    struct Case {
        std::string file, word; // the file, and its argument as printed
    };
    // A single quote closes the quoting, stands escaped, and reopens it: 'it' then \' then
    // 's.tlv:1,2'. A tab calls for the $'...' form, and a leading dash for -- before the argument.
    const Case cases[] = {
        {"maps/b.tlv", "maps/b.tlv:1,2"},
        {"big hall.tlv", "'big hall.tlv:1,2'"},
        {"it's.tlv", "'it'\\''s.tlv:1,2'"},
        {"$HOME`x`*.tlv", "'$HOME`x`*.tlv:1,2'"},
        {"\xc3\xa9t\xc3\xa9.tlv", "'\xc3\xa9t\xc3\xa9.tlv:1,2'"},
        {"tab\there's.tlv", "$'tab\\x09here\\'s.tlv:1,2'"},
        {"-odd.tlv", "-- -odd.tlv:1,2"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string line = EditorCommandLine(c.file, 1, 2, "conflict");
        const std::string prefix = "open the first conflict in the editor: talvor-editor ";
        // Must stop the test on failure, as substr below throws when the line is shorter than the
        // prefix.
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::string word = line.substr(prefix.size());
        EXPECT_EQ(word, c.word);
        // bash hands the editor the file's name as it is.
        const ToolRun echoed = RunProgram({"/bin/bash", "-c", "printf '%s\\n' " + word});
        // printf repeats its format for each argument, so a name split at a space would give two
        // lines. The dash case does give two, the first being --.
        EXPECT_EQ(echoed.Out, (c.file.front() == '-' ? "--\n" : "") + c.file + ":1,2\n") << word;
    }
}
