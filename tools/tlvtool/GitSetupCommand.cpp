// git-setup: tells git, once per clone (or for the user), to show maps with
// textconv and merge them with merge-git, and gives the repository the
// .gitattributes line that sends maps to them.
#include "ToolCommand.h"

#include "mapfile/ConflictMarkers.h"
#include "safefile/FileReplacement.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace talvor {

namespace {

const char* const Name = "git-setup";

// The line the README and the guide give, and the settings it names.
const char* const AttributesLine = "*.tlv -text diff=tlv merge=tlv";

struct GitRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs `git ARGS` as a child with its arguments as a list, never through a
// shell. Its standard error goes to a file of its own, so that neither
// pipe can fill while the other is read.
GitRun RunGit(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"git"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot run git: ") + std::strerror(errno));
    char errName[] = "/tmp/tlvtool-git-XXXXXX";
    const int err = ::mkostemp(errName, O_CLOEXEC);
    if (err >= 0)
        ::unlink(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    GitRun run;
    if (spawned == 0) {
        run.Out = ReadToEnd(out[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(out[0]);
    if (err >= 0) {
        ::lseek(err, 0, SEEK_SET);
        run.Err = ReadToEnd(err);
        ::close(err);
    }
    if (spawned != 0)
        throw std::runtime_error(std::string("cannot run git: ") + std::strerror(spawned));
    return run;
}

std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// What went wrong in a git run, as its message says it.
std::string GitFailure(const std::string& what, const GitRun& run)
{
    const std::string said = WithoutLineEnd(run.Err);
    return what + (said.empty() ? " (git's status " + std::to_string(run.Status) + ")" : ": " + said);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How git's commands name tlvtool: "tlvtool" when PATH finds this very
// program there, as it does once tlvtool is installed or linked; otherwise
// this program's absolute path, quoted for the shell git runs the command
// with, so that git finds it in a clone whose tlvtool is only built.
struct ToolName {
    std::string Word;
    bool OnPath = false;
    std::string Other; // the other tlvtool PATH finds first, if any
};

ToolName FindToolName()
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    struct stat running {};
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size())
        return {"tlvtool", true, {}}; // cannot tell: as the README writes it
    self.resize(static_cast<std::size_t>(length));
    if (::stat(self.c_str(), &running) != 0)
        return {"tlvtool", true, {}};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    for (std::size_t from = 0; path && from <= folders.size();) {
        const std::size_t colon = std::min(folders.find(':', from), folders.size());
        const std::string folder = colon == from ? "." : folders.substr(from, colon - from);
        const std::string candidate = folder + "/tlvtool";
        struct stat found {};
        if (::stat(candidate.c_str(), &found) == 0 && S_ISREG(found.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return SameFile(found, running) ? ToolName{"tlvtool", true, {}} : ToolName{ShellWord(self), false, candidate};
        from = colon + 1;
    }
    return {ShellWord(self), false, {}};
}

// Sets one of git's settings unless it already has that value; says which.
void Configure(const std::vector<std::string>& scope, const std::string& where, const std::string& key,
               const std::string& value)
{
    std::vector<std::string> get = {"config"};
    // In a clone, a value the user's configuration gives already counts.
    if (scope.front() == "--global")
        get.push_back("--global");
    get.insert(get.end(), {"--get", key});
    const GitRun current = RunGit(get);
    const std::string had = WithoutLineEnd(current.Out);
    if (current.Status == 0 && had == value) {
        PrintLine(stdout, key + " is already '" + value + "'");
        return;
    }
    std::vector<std::string> set = {"config"};
    set.insert(set.end(), scope.begin(), scope.end());
    set.insert(set.end(), {"--replace-all", key, value});
    const GitRun written = RunGit(set);
    if (written.Status != 0)
        throw std::runtime_error(GitFailure("cannot set " + key + " in " + where, written));
    PrintLine(stdout, "set " + key + " to '" + value + "' in " + where
                          + (current.Status == 0 ? " (it was '" + had + "')" : std::string()));
}

// Whether `text` has `line` as one of its lines, white space around it aside.
bool HasLine(const std::string& text, const std::string& line)
{
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::size_t first = from, last = end;
        while (first < last && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
            --last;
        if (text.compare(first, last - first, line) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

// Adds the attributes line to the top level's .gitattributes when it lacks
// it, keeping everything the file holds as it is.
void AddAttributesLine(const std::string& top)
{
    const std::string path = top + "/.gitattributes";
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            throw std::runtime_error("Cannot read \"" + path + "\": it is not a regular file");
        }
        errno = 0;
        text = ReadToEnd(fd);
        const int error = errno;
        ::close(fd);
        if (error != 0)
            throw std::runtime_error(SystemErrorText("Cannot read", path, error));
    } else if (errno != ENOENT) {
        throw std::runtime_error(SystemErrorText("Cannot read", path, errno));
    }
    if (HasLine(text, AttributesLine)) {
        PrintLine(stdout, path + " already has '" + AttributesLine + "'");
        return;
    }
    // The line ends as the file's last line does.
    const bool crlf = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    const std::string end = crlf ? "\r\n" : "\n";
    const std::string added = (text.empty() || text.back() == '\n' ? "" : end) + AttributesLine + end;
    FileReplacement file(path, "write");
    file.Write(text);
    file.Write(added);
    file.Finish();
    Warn(file.Replace());
    PrintLine(stdout, "added '" + std::string(AttributesLine) + "' to " + path);
}

int RunGitSetup(const std::vector<std::string>& positional, bool global)
{
    if (!positional.empty())
        return UsageFailure(Name, "git-setup takes no files, only --global");
    try {
        std::string top;
        if (!global) {
            const GitRun where = RunGit({"rev-parse", "--show-toplevel"});
            top = WithoutLineEnd(where.Out);
            if (where.Status != 0 || top.empty()) {
                char folder[4096];
                const std::string here = ::getcwd(folder, sizeof folder) ? folder : ".";
                return Fail(FileRefused, "git-setup: \"" + here
                                             + "\" is not in a git repository's work tree; run it in a clone, or "
                                               "with --global for every repository of this user");
            }
        }
        const std::vector<std::string> scope = {global ? "--global" : "--local"};
        const std::string where = global ? "this user's git configuration" : "this clone's git configuration";
        const ToolName tool = FindToolName();
        Configure(scope, where, "diff.tlv.textconv", tool.Word + " textconv");
        Configure(scope, where, "merge.tlv.driver", tool.Word + " merge-git %O %A %B %P");
        if (!tool.OnPath)
            PrintLine(stdout, "git runs this tlvtool by its full path, as PATH finds "
                                  + (tool.Other.empty() ? std::string("no tlvtool") : "another one, " + tool.Other)
                                  + "; after putting it on PATH or moving it, run \"tlvtool git-setup\" again");
        if (global)
            PrintLine(stdout, std::string("each repository's .gitattributes still needs the line '") + AttributesLine
                                  + "' (\"tlvtool git-setup\" in a clone adds it)");
        else
            AddAttributesLine(top);
        return int{Success};
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
}

CommandRun Declare(CLI::App& command)
{
    auto positional = std::make_shared<std::vector<std::string>>();
    auto global = std::make_shared<bool>(false);
    command.add_option("ARGUMENTS", *positional);
    command.add_flag("--global", *global);
    return [positional, global] { return RunGitSetup(*positional, *global); };
}

const ToolForm Forms[] = {
    {"[--global]", ""},
};

const ToolOption Options[] = {
    {"--global", nullptr, nullptr,
     "set git up for every repository of this user (in\n"
     "~/.gitconfig) and leave .gitattributes alone",
     "Write the two settings into the user's git configuration (**~/.gitconfig**),\n"
     "for every repository, instead of the clone's, and leave **.gitattributes**\n"
     "alone: each repository still needs its line."},
};

const char* const Summary =
    "Set git up to show maps as text and merge them as maps, once in each clone:\n"
    "writes diff.tlv.textconv 'tlvtool textconv' and merge.tlv.driver\n"
    "'tlvtool merge-git %O %A %B %P' into the clone's configuration and adds\n"
    "*.tlv -text diff=tlv merge=tlv\n"
    "to .gitattributes at its top level when it lacks it. Prints a line for each\n"
    "setting, changed or already so; a second run changes nothing. Where PATH\n"
    "finds no tlvtool or another one, git is given this tlvtool's full path.";

} // namespace

const ToolCommand GitSetupCommand = {Name, Forms, Summary, Options, "", Declare};

} // namespace talvor
