// merge-git: merge as git's merge driver.
#include "ToolCommand.h"

#include "MergeRun.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <memory>

namespace talvor {

namespace {

const char* const OffsetVariable = "TLVTOOL_MERGE_OFFSET";

// git's %O %A %B %P: BASE, OURS (where the result goes), THEIRS, and the
// map's path in the work tree, which names it in the report.
int RunMergeGit(const std::vector<std::string>& git)
{
    if (git.size() != 4)
        return UsageFailure("merge-git", "merge-git takes git's %O %A %B %P: BASE OURS THEIRS PATH");
    const std::string& path = git[3];
    MergeRun run;
    run.Base = git[0];
    run.Ours = git[1];
    run.Theirs = git[2];
    run.Output = git[1];
    run.Shown = path;
    run.BaseName = path + " (base)";
    run.OursName = path + " (ours)";
    run.TheirsName = path + " (theirs)";
    run.OffsetGivenBy = OffsetVariable;
    // git gives a driver no options of its own: a known offset comes from
    // the environment of the one run that needs it.
    if (const char* offset = std::getenv(OffsetVariable); offset && *offset
        && !ParseMergeOffset(offset, run.Offset))
        return UsageFailure("merge-git", std::string(OffsetVariable) + " takes DX,DY, two whole numbers from -"
                                             + std::to_string(MostMergeOffset) + " to "
                                             + std::to_string(MostMergeOffset) + ", as in " + OffsetVariable
                                             + "=-1,0");
    return RunMerge(run);
}

CommandRun Declare(CLI::App& command)
{
    auto positional = std::make_shared<std::vector<std::string>>();
    command.add_option("ARGUMENTS", *positional);
    return [positional] { return RunMergeGit(*positional); };
}

const ToolForm Forms[] = {
    {"BASE OURS THEIRS PATH", "map map map -"},
};

const char* const Summary =
    "merge as git's merge driver: writes the merged map over OURS and names it\n"
    "PATH; exit 0 merged, 1 conflicts (git then marks the map conflicted), 2 a\n"
    "map refused (OURS left as it was). Set up with tlvtool git-setup, or by\n"
    "hand with, in .gitattributes,\n"
    "*.tlv -text diff=tlv merge=tlv\n"
    "and git config merge.tlv.driver 'tlvtool merge-git %O %A %B %P'\n"
    "TLVTOOL_MERGE_OFFSET=DX,DY in the environment gives merge's offset, for a\n"
    "map whose cells do not tell where a resize put it: for example\n"
    "TLVTOOL_MERGE_OFFSET=-1,0 git checkout -m maps/arena.tlv";

} // namespace

const ToolCommand MergeGitCommand = {"merge-git", Forms, Summary, {}, "", Declare};

} // namespace talvor
