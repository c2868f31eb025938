// The editor's command line, parsed and through the real binary.
#include "app/CommandLine.h"
#include "support/MapTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <optional>

using Action = CommandLine::TAction;

TEST(CommandLine, Parsing)
{
    using Cell = CommandLine::TCell;
    // Files that are there, for the readings of "FILE:X,Y".
    const std::vector<std::string> files = {"maps/b.tlv", "odd:1,2.tlv", "x:3,4"};
    const FileExists exists = [&](const std::string& path) {
        return std::find(files.begin(), files.end(), path) != files.end();
    };
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string file;
        std::optional<Cell> cell;
    };
    const Case cases[] = {
        {{}, Action::Start, "", {}},
        {{"map.tlv"}, Action::Start, "map.tlv", {}},
        {{"--", "-odd.tlv"}, Action::Start, "-odd.tlv", {}},
        {{"--help"}, Action::Help, "", {}},
        {{"a.tlv", "--version"}, Action::Version, "", {}},
        {{"a.tlv", "b.tlv"}, Action::UsageError, "", {}},
        {{"--frobnicate"}, Action::UsageError, "", {}},
        {{"-platform", "offscreen"}, Action::UsageError, "", {}},
        {{""}, Action::UsageError, "", {}},
        // A cell after the file's name, as check and merge print it.
        {{"maps/b.tlv:10,22"}, Action::Start, "maps/b.tlv", Cell{10, 22}},
        {{"maps/b.tlv:10,22:"}, Action::Start, "maps/b.tlv", Cell{10, 22}},
        {{"maps/b.tlv:10,22: conflict: ours wall, theirs floor"}, Action::Start, "maps/b.tlv", Cell{10, 22}},
        // merge after a resize: the cell in the merged map, then where it was.
        {{"maps/b.tlv:13,11 (was 8,8): conflict: ours wall, theirs floor"}, Action::Start, "maps/b.tlv", Cell{13, 11}},
        {{"maps/b.tlv:13,11 (was 8,8)"}, Action::Start, "maps/b.tlv", Cell{13, 11}},
        {{"gone.tlv:0,7"}, Action::Start, "gone.tlv", Cell{0, 7}}, // the load then says it is not there
        {{"--", "-odd.tlv:3,4"}, Action::Start, "-odd.tlv", Cell{3, 4}},
        // A file whose own name looks so is opened as it is named.
        {{"x:3,4"}, Action::Start, "x:3,4", {}},
        {{"odd:1,2.tlv"}, Action::Start, "odd:1,2.tlv", {}},
        {{"odd:1,2.tlv:5,6"}, Action::Start, "odd:1,2.tlv", Cell{5, 6}},
        {{"x:3,4:8,9"}, Action::Start, "x:3,4", Cell{8, 9}},
        {{"x:3,4:8,9:"}, Action::Start, "x:3,4", Cell{8, 9}},
        // No cell: a name with a colon but no X,Y after it.
        {{"c:/maps/b.tlv"}, Action::Start, "c:/maps/b.tlv", {}},
        // Not a cell after a file that is there.
        {{"maps/b.tlv:-1,5"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:a,b"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:1,"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:99999999999,1"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:13,11 (was 8,x): conflict"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:13,11 (was 8,8"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:13,11 (is 8,8)"}, Action::UsageError, "", {}},
        {{"maps/b.tlv:13,x (was 8,8)"}, Action::UsageError, "", {}},
        // --select X,Y MAP, in either order, also as --select=X,Y.
        {{"--select", "10,22", "maps/b.tlv"}, Action::Start, "maps/b.tlv", Cell{10, 22}},
        {{"maps/b.tlv", "--select", "0,0"}, Action::Start, "maps/b.tlv", Cell{0, 0}},
        {{"--select=1999,3", "big.tlv"}, Action::Start, "big.tlv", Cell{1999, 3}},
        {{"--select", "-1,5", "maps/b.tlv"}, Action::UsageError, "", {}},
        {{"--select", "1,x", "maps/b.tlv"}, Action::UsageError, "", {}},
        {{"--select", "1;2", "maps/b.tlv"}, Action::UsageError, "", {}},
        {{"--select", "+1,2", "maps/b.tlv"}, Action::UsageError, "", {}},
        {{"--select", "1,2"}, Action::UsageError, "", {}},
        {{"maps/b.tlv", "--select"}, Action::UsageError, "", {}},
        {{"--select", "1,2", "maps/b.tlv:3,4"}, Action::UsageError, "", {}},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, exists);
        EXPECT_EQ(line.Action, c.action) << ::testing::PrintToString(c.args) << " " << line.Error;
        if (c.action == Action::Start) {
            EXPECT_EQ(line.MapFile, c.file) << ::testing::PrintToString(c.args);
            EXPECT_EQ(line.Cell.has_value(), c.cell.has_value()) << ::testing::PrintToString(c.args);
            if (line.Cell && c.cell) {
                EXPECT_EQ(line.Cell->X, c.cell->X) << ::testing::PrintToString(c.args);
                EXPECT_EQ(line.Cell->Y, c.cell->Y) << ::testing::PrintToString(c.args);
            }
        }
        if (c.action == Action::UsageError) {
            EXPECT_FALSE(line.Error.empty());
        }
    }
}

namespace {

struct Outcome {
    int Status;
    std::string Out, Err;
};

Outcome Editor(const std::string& arguments)
{
    talvor::test::TempFolder folder;
    const std::string out = folder.File("out"), err = folder.File("err");
    // No display at all: these must not need one.
    const int status = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + std::string(EDITOR_PATH)
                                    + "' " + arguments + " >'" + out + "' 2>'" + err + "'")
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, talvor::test::ReadFile(out), talvor::test::ReadFile(err)};
}

} // namespace

TEST(EditorBinary, HelpVersionAndBadArgumentsNeedNoDisplay)
{
    Outcome o = Editor("--version");
    EXPECT_EQ(o.Status, 0);
    EXPECT_EQ(o.Out, std::string("talvor-editor ") + TALVOR_VERSION + "\n");
    o = Editor("--help");
    EXPECT_EQ(o.Status, 0);
    EXPECT_NE(o.Out.find("Usage: talvor-editor [MAP.tlv]"), std::string::npos);
    EXPECT_NE(o.Out.find("talvor-editor MAP.tlv:X,Y\n"), std::string::npos);
    EXPECT_NE(o.Out.find("talvor-editor --select X,Y MAP.tlv\n"), std::string::npos);
    for (const char* bad : {"a.tlv b.tlv", "--frobnicate", "-x map.tlv", "--select -1,2 map.tlv", "--select 1,2"}) {
        o = Editor(bad);
        EXPECT_EQ(o.Status, 1) << bad;
        EXPECT_NE(o.Err.find("Usage:"), std::string::npos) << bad;
        EXPECT_EQ(o.Out, "") << bad;
    }
    // Without a display the editor itself says so instead of crashing.
    o = Editor("");
    EXPECT_EQ(o.Status, 1);
    EXPECT_NE(o.Err.find("no display"), std::string::npos) << o.Err;
}

// A cell outside the map is refused from the map's header before any window
// opens: these runs have no display, so one that got that far would say so.
TEST(EditorBinary, CellOutsideTheMapIsRefusedBeforeTheWindow)
{
    talvor::test::TempFolder folder;
    const std::string map = folder.File("wide map.tlv");
    talvor::test::WriteFile(map, "Wide 30 20 0 0\r\n"); // the header is what is read
    struct Case {
        std::string arguments;
        std::string error; // empty: accepted, on to the display
    };
    const Case cases[] = {
        {"'" + map + ":30,0'", "cell (30, 0) is outside the map, which is 30 x 20 cells: X runs from 0 to 29 and Y from 0 to 19"},
        {"--select 0,20 '" + map + "'", "cell (0, 20) is outside the map, which is 30 x 20 cells"},
        {"'" + map + ":2000,2000:'", "cell (2000, 2000) is outside the map"},
        {"'" + map + ":29,19'", ""},
        {"--select 0,0 '" + map + "'", ""},
    };
    for (const Case& c : cases) {
        const Outcome o = Editor(c.arguments);
        EXPECT_EQ(o.Status, 1) << c.arguments;
        EXPECT_EQ(o.Out, "") << c.arguments;
        if (c.error.empty()) {
            EXPECT_NE(o.Err.find("no display"), std::string::npos) << c.arguments << ": " << o.Err;
        } else {
            EXPECT_EQ(o.Err.rfind("talvor-editor: \"" + map + "\": " + c.error, 0), 0u) << c.arguments << ": " << o.Err;
            EXPECT_EQ(o.Err.find("no display"), std::string::npos) << c.arguments;
            EXPECT_EQ(o.Err.find("Usage:"), std::string::npos) << c.arguments;
        }
    }
}
