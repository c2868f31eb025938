// tlvtool diff and diff-git: what changed between two maps.
#include "support/GitRepo.h"
#include "support/MapTestSupport.h"
#include "support/MapText.h"
#include "support/PngTestSupport.h"
#include "support/ResizeModel.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

using namespace talvor;
using namespace talvor::test;

namespace {

// Runs tlvtool on pairs of maps and checks its exit status and printed lines, and in places its
// error text, its PNG or what git prints around it. The maps come from editing a small text map,
// or from loading a map file, changing a cell and writing it back. Larger tests keep a table of
// cases and pass them through one loop that rewrites the files before each run. The statuses
// expected of diff are 0 for no change, 4 for changes, 3 for a map that ends early, 2 for a map or
// file refused and 1 for bad arguments.
const std::string NoHeader = "Header changes: 0";
const std::string NoTextures = "Texture changes: 0";

} // namespace

// Sets the default 3 x 3 map against an edited copy per case. The whole output is compared, so a
// stray line, a missing line or a wrong order fails as well as a wrong value.
TEST(TlvtoolDiff, TableOfChanges)
{
    // Out holds the full standard output, one string a line. Status does double duty: 3 also makes
    // the loop expect the note about an early end on standard error, and another status makes it
    // expect none.
    struct Case {
        const char* What;
        MapText New;
        int Status;
        std::vector<std::string> Out;
    };
    // Builds the default map with one cell line replaced. Cells are stored column by column, so
    // the index is x * 3 + y: 3 is the wall at (1, 0), 4 the floor at (1, 1) and 7 the wall at (2,
    // 1).
    auto cell = [](std::size_t index, const char* line) {
        return Changed([=](MapText& m) { m.Cells[index] = line; });
    };
    const Case cases[] = {
        {"the same map", MapText {}, 0, {NoHeader, NoTextures, "Changed cells: 0 of 9"}},
        // One field of each kind: a wall's at (1, 0), a floor's at (1, 1).
        {"top texture", cell(3, "1 1 0 0 0 0 0 1"), 4, {"1,0: Top 0 (rock.bmp) -> 1 (sand.bmp)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"north", cell(3, "1 0 1 0 0 0 0 1"), 4, {"1,0: North 0 (rock.bmp) -> 1 (sand.bmp)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"south", cell(3, "1 0 0 1 0 0 0 1"), 4, {"1,0: South 0 (rock.bmp) -> 1 (sand.bmp)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"east", cell(3, "1 0 0 0 1 0 0 1"), 4, {"1,0: East 0 (rock.bmp) -> 1 (sand.bmp)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"west", cell(3, "1 0 0 0 0 1 0 1"), 4, {"1,0: West 0 (rock.bmp) -> 1 (sand.bmp)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"invisible", cell(3, "1 0 0 0 0 0 1 1"), 4,
         {"1,0: Invisible 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"indestructible", cell(3, "1 0 0 0 0 0 0 0"), 4,
         {"1,0: Indestructible 1 -> 0", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"power-up", cell(4, "0 0 5 0 0 0 0 0 0 0"), 4,
         {"1,1: PowerUp 0 (none) -> 5 (Laser)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"spawn", cell(4, "0 0 0 1 0 0 0 0 0 0"), 4, {"1,1: Spawn 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"flag", cell(4, "0 0 0 0 1 0 0 0 0 0"), 4, {"1,1: Flag 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"team", cell(4, "0 0 0 0 0 1 0 0 0 0"), 4, {"1,1: Team 1 -> 2", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"ice", cell(4, "0 0 0 0 0 0 1 0 0 0"), 4, {"1,1: Ice 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"lava", cell(4, "0 0 0 0 0 0 0 1 0 0"), 4, {"1,1: Lava 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"turret", cell(4, "0 0 0 0 0 0 0 0 1 0"), 4,
         {"1,1: Turret 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"burst", cell(4, "0 0 0 0 0 0 0 0 0 1"), 4, {"1,1: Burst 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"floor to wall", cell(4, "1 2 0 0 0 0 0 1"), 4,
         {"1,1: Wall 0 -> 1, Top 0 (rock.bmp) -> 2 (not in the list), Indestructible 0 -> 1", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"two cells in file order", Changed([](MapText& m) {
             // Index 7 is (2, 1) and index 1 is (0, 1). The edits are made in the reverse of the
             // expected order, which is that of the file, column 0 before column 2.
             m.Cells[7] = "1 0 0 0 0 0 0 0";
             m.Cells[1] = "1 0 0 0 0 0 1 1";
         }),
         4, {"0,1: Invisible 0 -> 1", "2,1: Indestructible 1 -> 0", NoHeader, NoTextures, "Changed cells: 2 of 9"}},
        // The header.
        {"name and capture-the-flag", Changed([](MapText& m) {
             // Two header fields change, so the count is 2 while the cell count stays at 0.
             // Header, texture and cell changes are counted apart.
             m.Name = "Other";
             m.Ctf = true;
         }),
         4, {"Name: Base -> Other", "Capture the flag: no -> yes", "Header changes: 2", NoTextures, "Changed cells: 0 of 9"}},
        {"texture renamed and added", Changed([](MapText& m) { m.Textures = {"stone.bmp", "sand.bmp", "lava.bmp"}; }), 4,
         {"Texture 0: renamed rock.bmp -> stone.bmp", "Texture 2: added lava.bmp", NoHeader, "Texture changes: 2",
          "Changed cells: 0 of 9"}},
        {"texture removed", Changed([](MapText& m) { m.Textures = {"rock.bmp"}; }), 4,
         {"Texture 1: removed sand.bmp", NoHeader, "Texture changes: 1", "Changed cells: 0 of 9"}},
        // One cell inside the ring tells nothing of where the map went.
        {"another size", Changed([](MapText& m) {
             // One more column of three rows needs three more cells. As the file goes column by
             // column, the new column is simply appended: indexes 9 to 11 are (3, 0) to (3, 2),
             // and the older cells keep their places.
             m.Width = 4;
             m.Cells.insert(m.Cells.end(), {"1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1"});
         }),
         4, {"Size: 3 x 3 -> 4 x 3", "Offset: cannot tell where the resize put the old map", "Header changes: 1",
             NoTextures, "Changed cells: not compared, the sizes differ"}},
        // Early ends: the missing cells have their reset contents, as copy
        // writes them (here the same walls), so only what the file holds differs.
        {"ends after whole cells", Changed([](MapText& m) { m.Cells.resize(7); }), 3,
         {NoHeader, NoTextures, "Changed cells: 0 of 9"}},
        {"ends inside a cell", Changed([](MapText& m) {
             // Keeps cells 0 to 4 and cuts the last one after its third field. The power-up that
             // was read still counts as a change, and the fields after it take their reset values.
             // The early end decides the status: 3, not the 4 of a plain difference.
             m.Cells.resize(5);
             m.Cells[4] = "0 0 5";
         }),
         3, {"1,1: PowerUp 0 (none) -> 5 (Laser)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
    };
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
    // OLD stays the same for the whole table, so it is written once; NEW is written again before
    // each run.
    WriteFile(oldPath, MapText {}.Text());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(newPath, c.New.Text());
        const ToolRun run = RunTool({"diff", oldPath, newPath});
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(Lines(run.Out), c.Out) << run.Out;
        // Checks both directions: the note must be there when the status is 3 and must be absent
        // otherwise. It goes to standard error, so the lines on standard output stay as the table
        // has them.
        EXPECT_EQ(run.Err.find("ended after") != std::string::npos, c.Status == 3) << run.Err;
    }
}

// The steps share two paths and rewrite them as they go, so their order matters: what a run reads
// is whatever the last WriteFile left there.
TEST(TlvtoolDiff, LimitRefusalsAndEscapedNames)
{
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
    WriteFile(oldPath, MapText {}.Text());
    MapText changed;
    // Indexes 0 to 3 are (0, 0), (0, 1), (0, 2) and (1, 0), walls of the outer ring. With a limit
    // of 2 the first two are listed, yet the count still says 4 of 9.
    for (std::size_t i : {0u, 1u, 2u, 3u})
        changed.Cells[i] = "1 0 0 0 0 0 1 1";
    // The name carries a terminal sequence that would clear the screen if printed raw. The
    // expected line shows the escape byte as the visible text \x1B instead.
    changed.Name = "New\x1b[2J";
    WriteFile(newPath, changed.Text());
    ToolRun run = RunTool({"diff", oldPath, newPath, "--limit", "2"});
    EXPECT_EQ(run.Status, 4);
    EXPECT_EQ(Lines(run.Out), (std::vector<std::string>{"Name: Base -> New\\x1B[2J", "0,0: Invisible 0 -> 1",
                                                        "0,1: Invisible 0 -> 1", "Header changes: 1", NoTextures,
                                                        "Changed cells: 4 of 9 (the first 2 listed)"}));
    // A cell that does not parse refuses the map, as copy refuses it.
    changed.Cells[5] = "1 0 0 0 0 0 0 2";
    WriteFile(newPath, changed.Text());
    run = RunTool({"diff", oldPath, newPath});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("Cell (1, 2)"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(newPath + "\", line 15"), std::string::npos) << run.Err;
    // Both maps bad, of different sizes: OLD, which is read whole first, is
    // reported.
    MapText badOld;
    badOld.Width = 4;
    badOld.Cells.insert(badOld.Cells.end(), {"1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1"});
    badOld.Cells[1] = "1 0 0 0 0 0 0 7";
    WriteFile(oldPath, badOld.Text());
    run = RunTool({"diff", oldPath, newPath});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(oldPath + "\", line 11"), std::string::npos) << run.Err;
    // Puts a good OLD back, so the next refusal can only come from the missing NEW. A file that
    // cannot be opened gives 2, the same as one that does not parse.
    WriteFile(oldPath, MapText {}.Text());
    EXPECT_EQ(RunTool({"diff", oldPath, folder.File("none.tlv")}).Status, 2);
    // NEW still holds the cell that does not parse, which would give status 2. Getting 1 shows
    // that the arguments are refused before the maps are read. The list covers missing values, a
    // negative or non-numeric limit, --cell without --png, cell sizes out of range and standard
    // input asked for twice.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"diff", oldPath}, {"diff", oldPath, newPath, "--limit", "-1"}, {"diff", oldPath, newPath, "--limit", "x"},
             {"diff", oldPath, newPath, "--png"}, {"diff", oldPath, newPath, "--cell", "4"},
             {"diff", oldPath, newPath, "--png", folder.File("d.png"), "--cell", "0"}, {"diff", "-", "-"},
             {"diff", oldPath, newPath, "--png", folder.File("d.png"), "--cell", "9999"}}) {
        run = RunTool(args);
        EXPECT_EQ(run.Status, 1) << args.back();
        EXPECT_NE(run.Err.find("Try 'tlvtool diff --help'."), std::string::npos) << run.Err;
    }
    // Two of the refused runs named this file for their image, and neither may have written
    // anything to it.
    EXPECT_EQ(ReadFile(folder.File("d.png")), "");
}

// NEW in the editor's colours, the changed cell framed in magenta: filled
// at the default 4 pixels a cell, a frame of 2 pixels at 9 and 16.
TEST(TlvtoolDiff, PngDrawsNewAndMarksChangedCells)
{
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv"), png = folder.File("d.png");
    // Three rows leave a single row of floor between the walls, so row 1 is where a cell can be
    // changed without touching the ring.
    ASSERT_EQ(RunTool({"new", "1000", "3", oldPath}).Status, 0);
    MapReadResult map = LoadMapFromPath(oldPath);
    map.Map.Tiles.At(5, 1).Spawn = true;
    WriteFile(newPath, WriteToString(map.Map));
    const Rgb magenta {255, 0, 255}, blue {0, 0, 255}, black {0, 0, 0}, gray {128, 128, 128};
    // Cell holds the extra arguments, empty for the default size. Pitch is the width and height in
    // pixels that a map cell should then have, and Frame the thickness of the magenta border.
    struct Case {
        std::vector<std::string> Cell;
        int Pitch, Frame; // Frame 0: the cell filled
    };
    const Case cases[] = {{{}, 4, 0}, {{"--cell", "9"}, 9, 2}, {{"--cell", "16"}, 16, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pitch);
        std::vector<std::string> args = {"diff", oldPath, newPath, "--png", png};
        args.insert(args.end(), c.Cell.begin(), c.Cell.end());
        const ToolRun run = RunTool(args);
        ASSERT_EQ(run.Status, 4) << run.Err;
        const RgbImage image = ReadPng(png);
        ASSERT_EQ(image.Width, 1000 * c.Pitch);
        ASSERT_EQ(image.Height, 3 * c.Pitch);
        // Pixel bounds of cell (5, 1). At a pitch of 9 its left edge is 45, its top 9 and its last
        // row 17, and the right edge checked below is 6 * 9 - 1 = 53.
        const int left = 5 * c.Pitch, top = c.Pitch, last = 2 * c.Pitch - 1;
        EXPECT_EQ(PixelAt(image, left, top), magenta); // the frame of (5, 1)
        EXPECT_EQ(PixelAt(image, 6 * c.Pitch - 1, last), magenta);
        // Tests both sides of the frame's inner edge. At a pitch of 9 with a frame of 2, pixel
        // (46, 10) is the last of the frame and (47, 11) the first to show the cell's own colour.
        if (c.Frame) {
            EXPECT_EQ(PixelAt(image, left + c.Frame - 1, top + c.Frame - 1), magenta);
            EXPECT_EQ(PixelAt(image, left + c.Frame, top + c.Frame), blue); // inside: a spawn is blue
        } else {
            // With no frame, a pixel one step in from the corner is still magenta, so the whole
            // cell is taken to be filled.
            EXPECT_EQ(PixelAt(image, left + 1, top + 1), magenta);
        }
        // The first pixel to the right of the marked cell; it would turn magenta if the mark ran
        // one pixel too far.
        EXPECT_EQ(PixelAt(image, 6 * c.Pitch, top), black); // (6, 1): floor, unchanged
        EXPECT_EQ(PixelAt(image, 0, 0), gray);              // (0, 0): indestructible wall
    }
    // The image never replaces one of the maps.
    EXPECT_EQ(RunTool({"diff", oldPath, newPath, "--png", newPath}).Status, 2);
    EXPECT_TRUE(LoadMapFromPath(newPath).Map.Tiles.At(5, 1).Spawn);
}

// One of the two maps from standard input, as git show gives it.
TEST(TlvtoolDiff, StandardInput)
{
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
    WriteFile(oldPath, MapText {}.Text());
    WriteFile(newPath, Changed([](MapText& m) { m.Cells[4] = "0 0 5 0 0 0 0 0 0 0"; }).Text());
    // The same lines are expected whichever side is piped, because they name cells and counts but
    // no file.
    const std::vector<std::string> expected = {"1,1: PowerUp 0 (none) -> 5 (Laser)", NoHeader, NoTextures, "Changed cells: 1 of 9"};
    RunOptions piped;
    // OLD is piped first, then NEW. The dash must keep the side it stands on: if the two were
    // swapped, the change would read 5 -> 0.
    piped.Input = ReadFile(oldPath);
    ToolRun run = RunTool({"diff", "-", newPath}, piped);
    EXPECT_EQ(run.Status, 4) << run.Err;
    EXPECT_EQ(Lines(run.Out), expected);
    piped.Input = ReadFile(newPath);
    run = RunTool({"diff", oldPath, "-"}, piped);
    EXPECT_EQ(run.Status, 4) << run.Err;
    EXPECT_EQ(Lines(run.Out), expected);
    // A refusal places the bad cell in what standard input held.
    piped.Input = Changed([](MapText& m) { m.Cells[5] = "1 0 0 0 0 0 0 2"; }).Text();
    run = RunTool({"diff", oldPath, "-"}, piped);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("\"<stdin>\", line 15"), std::string::npos) << run.Err;
}

// git runs the driver with its seven arguments, in a real repository.
TEST(TlvtoolDiff, GitExternalDiffDriver)
{
    const GitRepo repo;
    repo.UseTlvtool(true);
    ASSERT_EQ(RunTool({"new", "5", "4", repo.File("arena.tlv")}).Status, 0);
    ASSERT_TRUE(repo.Commit("one"));

    // The second version is made after the commit, so HEAD holds the first one. One cell and the
    // name change, which gives one line of each kind to look for.
    MapReadResult map = LoadMapFromPath(repo.File("arena.tlv"));
    map.Map.Tiles.At(2, 1).Spawn = true;
    map.Map.Name = "Arena";
    WriteFile(repo.File("arena.tlv"), WriteToString(map.Map));
    ASSERT_EQ(RunTool({"new", "3", "3", repo.File("other.tlv"), "--name", "Other"}).Status, 0);
    // git diff HEAD passes over files that git does not track, so the new map has to be staged
    // before it can show up as added.
    ASSERT_EQ(repo.Git({"add", "other.tlv"}).Status, 0);
    const ToolRun run = repo.Git({"diff", "HEAD"});
    // git stops with an error when an external diff command exits with anything but 0. A status of
    // 0 here therefore also shows that the driver did not pass on the 4 that diff gives for
    // changed maps.
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The lines are searched for one by one, so git may print more around them; the newline at the
    // end of each pins where it ends. For a map with no old side a one-line summary with name and
    // size is expected.
    for (const char* line : {"tlvtool diff a/arena.tlv b/arena.tlv\n", "Name: Name -> Arena\n", "2,1: Spawn 0 -> 1\n",
                             "tlvtool diff a/other.tlv b/other.tlv\n", "Added map: Other, 3 x 3\n"})
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n--- got:\n" << run.Out;
}

namespace {

// A map's lines with one cell line changed.
std::string WithCell(std::size_t index, const char* line, MapText map = {})
{
    map.Cells[index] = line;
    return map.Text();
}

// `text` with "{old}" and "{new}" replaced by the paths of the run.
std::string WithPaths(std::string text, const std::string& oldPath, const std::string& newPath)
{
    // The search starts again from the front after each replacement, so it ends when no mark is
    // left. This needs paths that do not contain the mark themselves.
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{old}", oldPath}, {"{new}", newPath}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), path);
    return text;
}

} // namespace

// What diff says in a reader's words and in JSON Lines, and what diff-git
// says of a side that is not a map. Output lines are compared whole; with
// --json each line is parsed and compared as JSON.
TEST(TlvtoolDiff, ReadableOutput)
{
    // One table serves three ways of running: plain diff, --json and diff-git. The first entry of
    // Args picks which. New may be empty for two reasons: Resize will produce the file, or the
    // case wants no file there at all.
    struct Case {
        std::string What;
        std::string Old, New;
        std::vector<std::string> Args; // after OLD NEW; "git" runs diff-git
        int Status;
        std::vector<std::string> Out;
        // When set, NEW is OLD through `tlvtool resize OLD NEW ...Resize`,
        // then the cell Spawn of NEW made a player spawn.
        std::vector<std::string> Resize = {};
        std::pair<std::int32_t, std::int32_t> Spawn = {};
    };
    // Differs from the default map in its texture list and in one North field that uses the new
    // third texture. The name of that texture holds an escape byte, so the cases can check how it
    // is printed both as a list entry and beside a cell's value.
    const MapText lava = Changed([](MapText& m) {
        m.Textures = {"stone.bmp", "sand.bmp", "lava\x1b.bmp"};
        m.Cells[3] = "1 0 2 0 0 0 0 1";
    });
    // With an empty list there is no name to print. Texture 0 then stands alone, while another
    // number is marked as not in the list.
    const MapText bare = Changed([](MapText& m) { m.Textures.clear(); });
    const std::string powerUps = WithCell(4, "0 0 3 0 0 0 0 0 0 0");
    // Index 3 is a valid change and comes before the bad cell at index 5, so a run can list (1, 0)
    // before it meets the error. The wrong value is the eighth field of its line, hence column 15.
    const std::string badCell = Changed([](MapText& m) {
                                    m.Cells[3] = "1 0 0 0 0 0 1 1";
                                    m.Cells[5] = "1 0 0 0 0 0 0 2";
                                }).Text();
    const std::string markers = Changed([](MapText& m) {
                                    m.Cells[4] = "<<<<<<< HEAD\n0 0 5 0 0 0 0 0 0 0\n=======\n0 0 3 0 0 0 0 0 0 "
                                                 "0\n>>>>>>> other";
                                }).Text();
    const std::string git = "git";
    // 8 x 7, walls around floor cells that each hold another power-up, so
    // that a resize's anchor shows.
    const std::string varied = Changed([](MapText& m) {
                                   m.Width = 8;
                                   m.Height = 7;
                                   m.Cells.clear();
                                   // x is the outer loop because cells are stored column by
                                   // column. The power-up number is (x * 7 + y) % 17 + 1: (1, 1)
                                   // gets 9, (1, 2) gets 10 and (2, 1) gets 16. Neighbours differ,
                                   // so laying OLD one cell off shows up as many changes.
                                   for (int x = 0; x < 8; ++x)
                                       for (int y = 0; y < 7; ++y)
                                           m.Cells.push_back(x == 0 || y == 0 || x == 7 || y == 6
                                                                 ? "1 0 0 0 0 0 0 1"
                                                                 : "0 1 " + std::to_string((x * 7 + y) % 17 + 1)
                                                                       + " 0 0 0 0 0 0 0");
                               }).Text();
    // Nine equal floor cells with no ring of walls: nothing on this map shows how far it was
    // moved.
    const std::string floorOnly = Changed([](MapText& m) { m.Cells.assign(9, "0 0 0 0 0 0 0 0 0 0"); }).Text();
    // Not const, since the anchor loop below appends its own cases. In the resize cases the offset
    // says where OLD's (0, 0) lies in NEW. Growing 8 x 7 to 11 x 9 leaves 99 - 56 = 43 cells only
    // in NEW. Shrinking to 6 x 5 with --ring changes the 18 ring cells and the spawn, 19 in all.
    std::vector<Case> cases = {
        // Each value is named from the list of the map it comes from: OLD's
        // 0 is rock.bmp, though NEW renamed it.
        {"texture names from each side", MapText{}.Text(), lava.Text(), {}, 4,
         {"Texture 0: renamed rock.bmp -> stone.bmp", "Texture 2: added lava\\x1B.bmp",
          "1,0: North 0 (rock.bmp) -> 2 (lava\\x1B.bmp)", NoHeader, "Texture changes: 2", "Changed cells: 1 of 9"}},
        {"a map without textures", bare.Text(), WithCell(3, "1 1 0 0 0 0 0 1", bare), {}, 4,
         {"1,0: Top 0 -> 1 (not in the list)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"power-up kinds", powerUps, WithCell(4, "0 0 42 0 0 0 0 0 0 0"), {}, 4,
         {"1,1: PowerUp 3 (Missile) -> 42 (no such power-up)", NoHeader, NoTextures, "Changed cells: 1 of 9"}},
        {"json", powerUps, Changed([&](MapText& m) {
                               m = lava;
                               m.Name = "Lava";
                               m.Cells[4] = "0 0 0 1 0 1 0 0 0 0";
                           }).Text(),
         {"--json"}, 4,
         {R"j({"old_file":"{old}","new_file":"{new}","name":{"old":"Base","new":"Lava"}})j",
          R"j({"texture":0,"old":"rock.bmp","new":"stone.bmp"})j", R"j({"texture":2,"old":null,"new":"lava\\x1B.bmp"})j",
          R"j({"x":1,"y":0,"fields":{"North":{"old":0,"new":2,"old_name":"rock.bmp","new_name":"lava\\x1B.bmp"}}})j",
          R"j({"x":1,"y":1,"fields":{"PowerUp":{"old":3,"new":0,"old_name":"Missile","new_name":null},)j"
          R"j("Spawn":{"old":0,"new":1},"Team":{"old":1,"new":2}}})j",
          R"j({"counts":{"header":1,"textures":2,"cells_changed":2,"cells_listed":2,"cells_compared":9,)j"
          R"j("cells_only_old":0,"cells_only_new":0}})j"}},
        {"json, the same size and a map that does not open", MapText{}.Text(), "", {"--json"}, 2,
         {R"j({"file":"{new}","error":{"message":"Cannot open \"{new}\": No such file or directory","line":null,)j"
          R"j("column":null}})j"}},
        // The cells before the bad one are listed, then the error record.
        {"json, a cell that does not parse", MapText{}.Text(), badCell, {"--json"}, 2,
         {R"j({"old_file":"{old}","new_file":"{new}"})j",
          R"j({"x":1,"y":0,"fields":{"Invisible":{"old":0,"new":1}}})j",
          R"j({"file":"{new}","error":{"message":"Cannot load \"{new}\", line 15, column 15: Cell (1, 2): )j"
          R"j(The indestructible flag must be 0 or 1, not 2 (byte offset 131)","line":15,"column":15}})j"}},
        // diff-git exits 0 whatever a side holds, and says what it is.
        {"git: conflict markers", MapText{}.Text(), markers, {git}, 0,
         {"tlvtool diff a/m.tlv b/m.tlv",
          "b/m.tlv: not shown as a map: Cannot load \"{new}\": the file holds a text merge's conflict markers at "
          "line 14 (git merged it as text; run \"tlvtool git-setup\" once in this clone, then \"git checkout -m "
          "{new}\" to merge it again as a map)"}},
        {"git: a header cut short", "Base\n3\n", MapText{}.Text(), {git}, 0,
         {"tlvtool diff a/m.tlv b/m.tlv",
          "a/m.tlv: not shown as a map: Cannot load \"{old}\", line 3, column 1: The file ends before the map "
          "height (byte offset 7)"}},
        {"git: cells cut short", MapText{}.Text(), Changed([](MapText& m) { m.Cells.resize(5); }).Text(), {git}, 0,
         {"tlvtool diff a/m.tlv b/m.tlv", NoHeader, NoTextures, "Changed cells: 0 of 9",
          "\"b/m.tlv\" ended after 5 of 9 cells; the missing cells have their reset contents"}},
        // git's header, then what diff prints, the counts last.
        {"git: a resize", varied, "", {git}, 0,
         {"tlvtool diff a/m.tlv b/m.tlv", "Size: 8 x 7 -> 11 x 9", "Offset: 3,2 (anchor se)", "4,4: Spawn 0 -> 1",
          "Header changes: 1", NoTextures, "Changed cells: 1 of 56", "Cells only in OLD: 0", "Cells only in NEW: 43"},
         {"11", "9", "--anchor", "se"}, {4, 4}},
        {"git: an added file that is not a map", "", "not a map\n", {git, "added"}, 0,
         {"tlvtool diff a/m.tlv b/m.tlv",
          "b/m.tlv: not shown as a map: Cannot load \"{new}\", line 1, column 5: Expected the map width (a "
          "number) but found \"a\" (byte offset 4)"}},
        // Another size: the offset of the resize, the overlap compared.
        {"an offset given", MapText{}.Text(), MapText{}.Text(), {"--offset", "1,0"}, 4,
         {"Offset: 1,0 (given)", "1,1: Wall 1 -> 0, Indestructible 1 -> 0", "2,1: Wall 0 -> 1, Indestructible 0 -> 1",
          NoHeader, NoTextures, "Changed cells: 2 of 6", "Cells only in OLD: 3", "Cells only in NEW: 3"}},
        {"every anchor fits", floorOnly, "", {}, 4,
         {"Size: 3 x 3 -> 5 x 5", "Offset: cannot tell where the resize put the old map", "Header changes: 1",
          NoTextures, "Changed cells: not compared, the sizes differ"},
         {"5", "5", "--anchor", "center"}, {2, 2}},
        {"json, every anchor fits", floorOnly, "", {"--json"}, 4,
         {R"j({"old_file":"{old}","new_file":"{new}","size":{"old":{"width":3,"height":3},)j"
          R"j("new":{"width":5,"height":5}},"offset":null})j",
          R"j({"counts":{"header":1,"textures":0,"cells_changed":null,"cells_listed":0,"cells_compared":0,)j"
          R"j("cells_only_old":null,"cells_only_new":null}})j"},
         {"5", "5", "--anchor", "center"}, {2, 2}},
        {"json, an anchor", varied, "", {"--json", "--limit", "0"}, 4,
         {R"j({"old_file":"{old}","new_file":"{new}","size":{"old":{"width":8,"height":7},)j"
          R"j("new":{"width":11,"height":9}},"offset":{"x":3,"y":2,"anchors":"se","given":false}})j",
          R"j({"counts":{"header":1,"textures":0,"cells_changed":1,"cells_listed":0,"cells_compared":56,)j"
          R"j("cells_only_old":0,"cells_only_new":43}})j"},
         {"11", "9", "--anchor", "se"}, {4, 4}},
        // NEW's ring, which --ring made walls over OLD's floor, changed.
        {"shrunk with the ring", varied, "", {"--limit", "0"}, 4,
         {"Size: 8 x 7 -> 6 x 5", "Offset: -1,-1 (anchor center)", "Header changes: 1", NoTextures,
          "Changed cells: 19 of 30 (the first 0 listed)", "Cells only in OLD: 26", "Cells only in NEW: 0"},
         {"6", "5", "--anchor", "center", "--ring"}, {2, 2}},
    };
    // Each anchor, growing with and without the ring (which then lies over
    // OLD's own ring or outside it) and shrinking; the one cell changed
    // after the resize is listed at its place in NEW.
    struct Anchor {
        // Offsets are written as they are printed, x before y. A middle anchor takes half the
        // difference with the fraction dropped: 8 to 11 columns gives 1, 8 to 6 gives -1.
        const char* Name;
        const char* Grown; // offsets
        const char* Shrunk;
    };
    const Anchor anchors[] = {{"nw", "0,0", "0,0"},  {"n", "1,0", "-1,0"},   {"ne", "3,0", "-2,0"},
                              {"w", "0,1", "0,-1"},  {"center", "1,1", "-1,-1"}, {"e", "3,1", "-2,-1"},
                              {"sw", "0,2", "0,-2"}, {"s", "1,2", "-1,-2"},  {"se", "3,2", "-2,-2"}};
    for (const Anchor& anchor : anchors) {
        // The expected lines are the same with and without --ring, as the added walls must not
        // count as changed cells of OLD. The spawn at (4, 4) falls on floor of OLD for every
        // anchor: with se it is OLD's (1, 2), with nw OLD's (4, 4).
        for (const bool ring : {false, true}) {
            std::vector<std::string> resize = {"11", "9", "--anchor", anchor.Name};
            if (ring)
                resize.push_back("--ring");
            cases.push_back({std::string("grown, ") + anchor.Name + (ring ? " --ring" : ""), varied, "", {}, 4,
                             {"Size: 8 x 7 -> 11 x 9", std::string("Offset: ") + anchor.Grown + " (anchor " + anchor.Name + ")",
                              "4,4: Spawn 0 -> 1", "Header changes: 1", NoTextures, "Changed cells: 1 of 56",
                              "Cells only in OLD: 0", "Cells only in NEW: 43"},
                             resize, {4, 4}});
        }
        // Shrinking by two each way keeps 30 of OLD's 56 cells and drops 26. NEW's (2, 2) is OLD's
        // (2, 2) with nw and (4, 4) with se, both inside the ring.
        cases.push_back({std::string("shrunk, ") + anchor.Name, varied, "", {}, 4,
                         {"Size: 8 x 7 -> 6 x 5", std::string("Offset: ") + anchor.Shrunk + " (anchor " + anchor.Name + ")",
                          "2,2: Spawn 0 -> 1", "Header changes: 1", NoTextures, "Changed cells: 1 of 30",
                          "Cells only in OLD: 26", "Cells only in NEW: 0"},
                         {"6", "5", "--anchor", anchor.Name}, {2, 2}});
    }
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Clears what the case before left behind. Without this, the case that expects NEW not to
        // open would find an older map there.
        std::remove(newPath.c_str());
        WriteFile(oldPath, c.Old);
        if (!c.New.empty())
            WriteFile(newPath, c.New);
        // The resize is run by the tool itself, so the offset that diff finds is checked against
        // what resize really did. The cell is changed afterwards, at its place in NEW.
        if (!c.Resize.empty()) {
            std::vector<std::string> resize = {"resize", oldPath, newPath};
            resize.insert(resize.end(), c.Resize.begin(), c.Resize.end());
            ASSERT_EQ(RunTool(resize).Status, 0);
            MapReadResult resized = LoadMapFromPath(newPath);
            resized.Map.Tiles.At(c.Spawn.first, c.Spawn.second).Spawn = true;
            WriteFile(newPath, WriteToString(resized.Map));
        }
        const bool forGit = !c.Args.empty() && c.Args[0] == git;
        // A second entry after "git" means an added file: /dev/null then takes the place of OLD,
        // as git passes it.
        const bool added = forGit && c.Args.size() > 1;
        std::vector<std::string> args = {"diff", oldPath, newPath};
        // The order git uses for an external diff: the path, then file, hash and mode of the old
        // side, then the same three of the new side. The path is also what the a/ and b/ names in
        // the output are made from.
        if (forGit)
            args = {"diff-git", "m.tlv", added ? "/dev/null" : oldPath, "0000000", "100644", newPath, "1111111",
                    "100644"};
        else
            args.insert(args.end(), c.Args.begin(), c.Args.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        const std::vector<std::string> out = Lines(run.Out);
        // Must hold before the loop below, which reads c.Out by the index of the printed line. A
        // wrong count ends the whole test here, so later cases are not run.
        ASSERT_EQ(out.size(), c.Out.size()) << run.Out;
        const bool json = !c.Args.empty() && c.Args[0] == "--json";
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::string expected = WithPaths(c.Out[i], oldPath, newPath);
            // Spacing does not matter once both lines are parsed, but ordered_json keeps keys in
            // the order it read them, so a changed order of keys still fails.
            if (json)
                EXPECT_EQ(nlohmann::ordered_json::parse(out[i]), nlohmann::ordered_json::parse(expected)) << out[i];
            else
                EXPECT_EQ(out[i], expected);
        }
    }
}

// A text merge (no merge driver) leaves conflict markers in a map; git's
// diff then goes on through the driver, which names the side it cannot show.
TEST(TlvtoolDiff, GitGoesOnPastConflictMarkers)
{
    const GitRepo repo;
    repo.UseTlvtool(true);
    // Gives maps the diff driver but names no merge driver, so that git falls back on its own line
    // merge and can leave markers in the file.
    WriteFile(repo.File(".gitattributes"), "*.tlv -text diff=tlv\n");
    ASSERT_EQ(RunTool({"new", "5", "4", repo.File("arena.tlv")}).Status, 0);
    ASSERT_EQ(RunTool({"new", "3", "3", repo.File("other.tlv")}).Status, 0);
    ASSERT_TRUE(repo.Commit("one"));
    // Both branches set the same cell through this, 3 on one and 5 on the other. They change the
    // same line in different ways, which is what makes the merge conflict.
    auto setPowerUp = [&](int kind) {
        MapReadResult map = LoadMapFromPath(repo.File("arena.tlv"));
        map.Map.Tiles.At(1, 1).PowerType = kind;
        WriteFile(repo.File("arena.tlv"), WriteToString(map.Map));
    };
    ASSERT_EQ(repo.Git({"checkout", "-q", "-b", "theirs"}).Status, 0);
    setPowerUp(3);
    ASSERT_TRUE(repo.Commit("theirs"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "main"}).Status, 0);
    setPowerUp(5);
    ASSERT_TRUE(repo.Commit("ours"));
    // The merge has to fail, and the file has to hold markers, or the checks after it would prove
    // nothing.
    ASSERT_NE(repo.Git({"merge", "theirs"}).Status, 0);
    ASSERT_NE(ReadFile(repo.File("arena.tlv")).find("<<<<<<<"), std::string::npos);
    // Gives a second file a change of its own. git goes through paths in order, so other.tlv comes
    // after arena.tlv and appears only if the driver did not stop git at the first file.
    MapReadResult other = LoadMapFromPath(repo.File("other.tlv"));
    other.Map.Tiles.At(1, 1).Spawn = true;
    WriteFile(repo.File("other.tlv"), WriteToString(other.Map));
    // Staged as it is, the file with markers is NEW; committed, then put
    // right, it is OLD.
    ASSERT_EQ(repo.Git({"add", "arena.tlv", "other.tlv"}).Status, 0);
    // Compares the index with HEAD. Staging the file has ended its unmerged state, so git hands
    // the driver a plain pair with the marked text as the new side.
    ToolRun run = repo.Git({"diff", "--ext-diff", "--cached"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("b/arena.tlv: not shown as a map: Cannot load \"arena.tlv\": the file holds a text "
                           "merge's conflict markers at line 13 (git merged it as text; run \"tlvtool git-setup\" "
                           "once in this clone, then \"git checkout -m arena.tlv\" to merge it again as a map)\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("tlvtool diff a/other.tlv b/other.tlv\n1,1: Spawn 0 -> 1\n"), std::string::npos) << run.Out;
    ASSERT_TRUE(repo.Commit("merged with markers"));
    // Replaces the working file with a good map while the index still holds the markers, so a
    // plain git diff now has them on the old side.
    ASSERT_EQ(RunTool({"new", "5", "4", repo.File("arena.tlv")}).Status, 0);
    run = repo.Git({"diff", "--ext-diff"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Checks the message only up to the quote: the old side comes from git's store rather than the
    // working tree, so the path it is read from is not known beforehand.
    EXPECT_NE(run.Out.find("a/arena.tlv: not shown as a map: Cannot load \""), std::string::npos) << run.Out;
}

// A map grown about its middle row, one cell changed after: diff lists that
// cell alone, or says it cannot tell where the map went; it never takes
// another anchor whose offset shows cells that did not change.
TEST(TlvtoolDiff, GrownMapWithOneChangedCell)
{
    TempFolder folder;
    const std::string old = folder.File("b.tlv"), now = folder.File("n.tlv");
    // The two cases differ in the power-ups on the old map. Without them diff is expected to name
    // no offset; with two of them it must find the right one.
    const struct {
        const char* What;
        std::vector<std::pair<std::int32_t, std::int32_t>> Things; // power-ups put on the old map
        std::vector<std::string> Out;
    } cases[] = {
        {"a plain map", {},
         {"Size: 9 x 4 -> 9 x 9", "Offset: cannot tell where the resize put the old map", "Header changes: 1",
          "Texture changes: 0", "Changed cells: not compared, the sizes differ"}},
        {"things on it", {{2, 1}, {6, 2}},
         {"Size: 9 x 4 -> 9 x 9", "Offset: 0,2 (anchor w, center or e)", "3,4: Lava 0 -> 1", "Header changes: 1",
          "Texture changes: 0", "Changed cells: 1 of 36", "Cells only in OLD: 0", "Cells only in NEW: 45"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(RunTool({"new", "9", "4", old}).Status, 0);
        MapReadResult map = LoadMapFromPath(old);
        for (const auto& [x, y] : c.Things) {
            map.Map.Tiles.At(x, y).PowerType = 5;
            map.Map.Tiles.At(x, y).Power = true;
        }
        WriteFile(old, WriteToString(map.Map));
        // The width stays at 9, so w, center and e all move the map by 0 columns and by (9 - 4) /
        // 2 = 2 rows. Nothing can tell these three apart, and the expected line names them all.
        ASSERT_EQ(RunTool({"resize", old, now, "9", "9", "--anchor", "e"}).Status, 0);
        MapReadResult grown = LoadMapFromPath(now);
        // Through the offset 0,2 this is OLD's (3, 2), a floor cell without a power-up. The 36
        // cells of OLD all lie inside NEW, which leaves 81 - 36 = 45 only there.
        grown.Map.Tiles.At(3, 4).Lava = true;
        WriteFile(now, WriteToString(grown.Map));
        const ToolRun run = RunTool({"diff", old, now});
        EXPECT_EQ(run.Status, 4) << run.Err;
        EXPECT_EQ(Lines(run.Out), c.Out);
    }
}

// A map grown about its centre whose texture list changed too: the texture
// lines name NEW's textures as its list holds them, whether or not the
// cells tell where the resize put the old map (finding that reads NEW
// through, and NEW is read again to compare).
TEST(TlvtoolDiff, ResizedMapNamesItsTextureChanges)
{
    TempFolder folder;
    const std::string old = folder.File("b.tlv"), now = folder.File("n.tlv");
    MapFileContents map;
    map.Name = "Arena";
    map.Textures = {"rock.bmp", "sand.bmp"};
    map.Tiles = TileGrid::CreateReset(30, 20);
    // Four floor cells get different kinds from x % 17 + 1: 6, 13, 4 and 8. They give diff
    // something to recognise the old map by after it has moved.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{12, 9}, std::pair{20, 10}, std::pair{7, 14}}) {
        map.Tiles.At(x, y).PowerType = x % 17 + 1;
        map.Tiles.At(x, y).Power = true;
    }
    WriteFile(old, WriteToString(map));
    const struct {
        const char* What;
        std::vector<std::string> Textures;
        std::string Line;
    } cases[] = {
        {"a texture added", {"rock.bmp", "sand.bmp", "brick.bmp"},
         "Texture 2: added brick.bmp"},
        {"the texture every cell uses renamed", {"stone.bmp", "sand.bmp"},
         "Texture 0: renamed rock.bmp -> stone.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Builds NEW directly rather than through the tool: 30 x 20 grown to 32 x 22 with the old
        // map at 1,1 and a ring. The name is kept, so the size is the one header line printed.
        WriteFile(now, WriteToString(MapFileContents {map.Name, TextureList(c.Textures), false,
                                                      ResizedGrid(map.Tiles, 32, 22, 1, 1, true)}));
        const ToolRun run = RunTool({"diff", old, now});
        EXPECT_EQ(run.Status, 4) << run.Err;
        const std::vector<std::string> lines = Lines(run.Out);
        ASSERT_GE(lines.size(), 2u) << run.Out;
        EXPECT_EQ(lines[1], c.Line) << run.Out;
    }
}

// Maps of different sizes through a given offset: OLD is read through
// before anything is printed, so that one refused at its last cell prints
// nothing but the refusal; then it is read again beside NEW, its columns
// before the offset's first passed by, the cells past an early end compared
// with their reset contents.
TEST(TlvtoolDiff, GivenOffsetReadsOldThroughFirst)
{
    TempFolder folder;
    const std::string old = folder.File("o.tlv"), now = folder.File("n.tlv");
    ASSERT_EQ(RunTool({"new", "6", "4", old}).Status, 0);
    ASSERT_EQ(RunTool({"new", "5", "5", now}).Status, 0);
    MapReadResult map = LoadMapFromPath(old);
    // The offset is added to OLD's place: (4 - 2, 2 + 1) = (2, 3). NEW has no lava there, so the
    // change reads 1 -> 0.
    map.Map.Tiles.At(4, 2).Lava = true; // NEW's 2,3 through -2,1
    const std::string whole = WriteToString(map.Map);
    // The text ends in a newline, so the search starts one character before it to find the end of
    // the line before. lastCell is then the line of (5, 3) together with its own newline.
    const std::string lastCell = whole.substr(whole.rfind('\n', whole.size() - 2) + 1);

    // Swaps that last line for one whose indestructible flag is 7. All the cells before it are
    // valid, so a run that printed while reading OLD for the first time would show the lava change
    // before the refusal.
    WriteFile(old, whole.substr(0, whole.size() - lastCell.size()) + "1\t0\t0\t0\t0\t0\t0\t7\n");
    ToolRun run = RunTool({"diff", old, now, "--offset", "-2,1"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("Cell (5, 3)"), std::string::npos) << run.Err;

    WriteFile(old, whole);
    // OLD's columns 2 to 5 meet NEW's columns 0 to 3, and all four rows fit, so 16 of 24 cells
    // overlap. The 8 left over are OLD's columns 0 and 1.
    run = RunTool({"diff", old, now, "--offset", "-2,1"});
    EXPECT_EQ(run.Status, 4) << run.Err;
    std::vector<std::string> lines = Lines(run.Out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2,3: Lava 1 -> 0"), lines.end()) << run.Out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cells only in OLD: 8"), lines.end()) << run.Out;

    // Cut inside column 3: the lava cell of column 4 is not in the file.
    const std::size_t header = whole.size() - 24 * lastCell.size();
    WriteFile(old, whole.substr(0, header + 14 * lastCell.size()));
    run = RunTool({"diff", old, now, "--offset", "-2,1"});
    // With four rows a column, 14 whole cells are columns 0 to 2 and two cells of column 3. The
    // lava was cell 4 * 4 + 2 = 18, so it is compared as a reset cell and its line must be gone.
    EXPECT_EQ(run.Status, 3) << run.Err;
    lines = Lines(run.Out);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "2,3: Lava 1 -> 0"), lines.end()) << run.Out;
    EXPECT_NE(run.Err.find("ended after 14 of 24 cells"), std::string::npos) << run.Err;
}
