// diff-git: diff as git's external diff driver.
#include "ToolCommand.h"

#include "DiffRun.h"
#include "MapCellStream.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>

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
    PrintLine(stdout, "tlvtool diff a/" + path + " b/" + newPath);
    // git passes /dev/null for the side of a map that was added or deleted.
    const bool added = oldFile == "/dev/null", deleted = newFile == "/dev/null";
    if (added || deleted) {
        return RefuseOnFailure({"read", added ? newFile : oldFile}, [&] {
            const MapCellStream map(added ? newFile : oldFile);
            const MapHeader& header = map.Header();
            PrintLine(stdout, std::string(added ? "Added map: " : "Deleted map: ") + header.Name + ", "
                                  + std::to_string(header.Width) + " x " + std::to_string(header.Height));
            return int{Success};
        });
    }
    // git stops at a driver that exits with anything but 0: differences and
    // early ends are in the text, only a refused map stops it.
    const int status = RunDiff(oldFile, newFile, DiffOptions{}, true);
    return status == FileRefused ? status : Success;
}

CommandRun Declare(CLI::App& command)
{
    auto positional = std::make_shared<std::vector<std::string>>();
    command.add_option("ARGUMENTS", *positional);
    return [positional] { return RunDiffGit(*positional); };
}

} // namespace

const ToolCommand DiffGitCommand = {
    "diff-git",
    "  tlvtool diff-git PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE\n"
    "      diff as git's external diff driver (exits 0 unless a map is refused):\n"
    "      git config diff.tlv.command 'tlvtool diff-git', and in .gitattributes\n"
    "      *.tlv -text diff=tlv merge=tlv\n",
    Declare,
};

} // namespace talvor
