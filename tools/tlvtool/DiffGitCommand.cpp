// diff-git: diff as git's external diff driver.
#include "ToolCommand.h"

#include "DiffRun.h"
#include "mapfile/MapInput.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>

namespace talvor {

namespace {

// git's seven (or, for a rename, nine) arguments: PATH OLD-FILE OLD-HEX
// OLD-MODE NEW-FILE NEW-HEX NEW-MODE [NEW-PATH HEADER].
int RunDiffGit(const std::vector<std::string>& git)
{
    if (git.size() != 7 && git.size() != 9)
        return UsageFailure("diff-git", "diff-git takes the seven (or nine) arguments git gives an external diff driver");
    const std::string& path = git[0];
    const std::string& oldFile = git[1];
    const std::string& newFile = git[4];
    const std::string newPath = git.size() == 9 ? git[7] : path;
    const std::string oldLabel = "a/" + path, newLabel = "b/" + newPath;
    PrintLine(stdout, "tlvtool diff " + oldLabel + " " + newLabel);
    // git passes /dev/null for the side of a map that was added or deleted.
    const bool added = oldFile == "/dev/null", deleted = newFile == "/dev/null";
    if (added || deleted) {
        const std::string& label = added ? newLabel : oldLabel;
        try {
            MapInput input(added ? newFile : oldFile);
            std::optional<MapCellStream> map;
            input.OpenStream(map);
            const MapHeader& header = map->Header();
            PrintLine(stdout, std::string(added ? "Added map: " : "Deleted map: ") + header.Name + ", "
                                  + std::to_string(header.Width) + " x " + std::to_string(header.Height));
        } catch (const std::exception& error) {
            PrintLine(stdout, label + ": not shown as a map: " + StepFailureText({"read", label}, error));
        }
        return Success;
    }
    // git stops at a driver that exits with anything but 0: differences,
    // early ends and maps that cannot be read are all in the text.
    DiffOptions options;
    options.Format = DiffFormat::Git;
    options.OldLabel = oldLabel;
    options.NewLabel = newLabel;
    return RunDiff(oldFile, newFile, options);
}

CommandRun Declare(CLI::App& command)
{
    auto positional = std::make_shared<std::vector<std::string>>();
    command.add_option("ARGUMENTS", *positional);
    return [positional] { return RunDiffGit(*positional); };
}

const ToolForm Forms[] = {
    {"PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE", "- map - - map - -"},
};

const char* const Summary =
    "diff as git's external diff driver: what diff prints, the counts last.\n"
    "It exits 0 whatever the maps hold, so that git goes on: a side that is\n"
    "not a readable map (conflict markers, a cut file) is a line of the\n"
    "output that names it and why.\n"
    "git config diff.tlv.command 'tlvtool diff-git', and in .gitattributes\n"
    "*.tlv -text diff=tlv merge=tlv";

} // namespace

const ToolCommand DiffGitCommand = {"diff-git", Forms, Summary, {}, "", Declare};

} // namespace talvor
