// The editor's command line, parsed and through the real binary.
#include "app/CommandLine.h"
#include "support/MapTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using Action = CommandLine::TAction;

TEST(CommandLine, Parsing)
{
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string file;
    };
    const Case cases[] = {
        {{}, Action::Start, ""},
        {{"map.tlv"}, Action::Start, "map.tlv"},
        {{"--", "-odd.tlv"}, Action::Start, "-odd.tlv"},
        {{"--help"}, Action::Help, ""},
        {{"a.tlv", "--version"}, Action::Version, ""},
        {{"a.tlv", "b.tlv"}, Action::UsageError, ""},
        {{"--frobnicate"}, Action::UsageError, ""},
        {{"-platform", "offscreen"}, Action::UsageError, ""},
        {{""}, Action::UsageError, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.Action, c.action) << ::testing::PrintToString(c.args);
        if (c.action == Action::Start) {
            EXPECT_EQ(line.MapFile, c.file);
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
    for (const char* bad : {"a.tlv b.tlv", "--frobnicate", "-x map.tlv"}) {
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
