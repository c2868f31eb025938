#pragma once

// A git repository in a temporary folder, for trying tlvtool the way a team
// uses it: git runs the tool as it would on a designer's machine, with no
// configuration but the repository's own.

#include "support/MapTestSupport.h"
#include "support/ToolRun.h"

#include <string>
#include <vector>

namespace talvor::test {

class GitRepo {
public:
    GitRepo() : Path(Folder.File("repo"))
    {
        Run({"init", "-q", "-b", "main", Path}, Folder.Path);
        Git({"config", "user.name", "Designer"});
        Git({"config", "user.email", "designer@talvor.invalid"});
    }

    std::string File(const std::string& name) const { return Path + "/" + name; }

    // Runs `git ARGS` in the repository.
    ToolRun Git(const std::vector<std::string>& args) const { return Run(args, Path); }
    // The same with NAME=VALUE settings added to the environment.
    ToolRun GitWith(const std::vector<std::string>& environment, const std::vector<std::string>& args) const
    {
        return Run(args, Path, environment);
    }

    // The .gitattributes line and the configuration the README gives:
    // maps kept byte for byte, shown with `tlvtool textconv` (and, with
    // `external`, `tlvtool diff-git`), merged with `tlvtool merge-git`.
    void UseTlvtool(bool external = false) const
    {
        WriteFile(File(".gitattributes"), "*.tlv -text diff=tlv merge=tlv\n");
        const std::string tool = std::string("'") + TLVTOOL_PATH + "'";
        Git({"config", "diff.tlv.textconv", tool + " textconv"});
        if (external)
            Git({"config", "diff.tlv.command", tool + " diff-git"});
        Git({"config", "merge.tlv.name", "TALVOR maps"});
        Git({"config", "merge.tlv.driver", tool + " merge-git %O %A %B %P"});
    }

    // Stages everything and commits it; false when git refuses.
    bool Commit(const std::string& message) const
    {
        return Git({"add", "-A"}).Status == 0 && Git({"commit", "-q", "-m", message}).Status == 0;
    }

private:
    ToolRun Run(const std::vector<std::string>& args, const std::string& where,
                const std::vector<std::string>& environment = {}) const
    {
        // No user's or system's configuration: HOME is a folder of the test's own.
        std::vector<std::string> argv = {"/usr/bin/env", "HOME=" + Folder.Path, "GIT_CONFIG_NOSYSTEM=1", "LC_ALL=C"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(), {"git", "-C", where});
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    }

    TempFolder Folder;

public:
    const std::string Path;
};

} // namespace talvor::test
