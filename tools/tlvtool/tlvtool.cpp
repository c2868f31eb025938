// tlvtool: checks, creates and rewrites TALVOR map files without the window.
// The command line is parsed by CLI11; the help text is our own, so that it
// reads as the manual page does.
#include "Commands.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace talvor {

const char* const Usage =
    "Usage:\n"
    "  tlvtool new WIDTH HEIGHT OUT [--name NAME]\n"
    "      Write a new map of WIDTH x HEIGHT cells (1 to 9999 each): floor ringed by\n"
    "      indestructible walls, no textures, named NAME (default \"Name\"; one word\n"
    "      of 1 to 255 bytes).\n"
    "  tlvtool check FILE [--strict] [--json]\n"
    "      Read FILE and print its name, size, capture-the-flag setting, texture\n"
    "      count and counts of walls, floor, power-ups, player spawns and flag\n"
    "      spawns, then each problem a level designer should fix, with how many\n"
    "      cells have it and the first of them as X,Y: a texture index outside the\n"
    "      texture list (other than 0 when the list is empty), a power-up kind\n"
    "      outside 0 to 17, flag spawns on a map that is not capture-the-flag, a\n"
    "      capture-the-flag map without a flag spawn or a player spawn for a team,\n"
    "      no player spawn at all.\n"
    "      --strict  exit with status 4 when there is a problem\n"
    "      --json    print the summary and the problems as one JSON object (its\n"
    "                keys are listed in tlvtool(1))\n"
    "  tlvtool copy IN OUT\n"
    "      Read IN and write it to OUT exactly as the editor saves it. OUT is replaced\n"
    "      only once the new file is complete.\n"
    "  tlvtool render FILE OUT.png [--cell N] [--grid] [--select X,Y]\n"
    "      Draw the whole map as a PNG image, each cell in the editor's colours.\n"
    "      --cell N      pixels per cell (default: the most that keeps the longer\n"
    "                    side at most 4096 pixels, at least 1)\n"
    "      --grid        one-pixel white lines between cells, as in the editor\n"
    "                    (with --cell 3 or more)\n"
    "      --select X,Y  outline cell (X, Y) as the editor outlines the selection\n"
    "      Images over 16384 pixels a side or 1 GiB are refused (use a smaller\n"
    "      --cell). OUT.png is replaced only once the new image is complete, and\n"
    "      never by an image of FILE itself. Needs no display.\n"
    "  tlvtool diff OLD NEW [--png OUT] [--limit N]\n"
    "      Print what changed from OLD to NEW: the name, size, capture-the-flag\n"
    "      and texture list (added, removed, renamed, by position), then each\n"
    "      changed cell in file order as \"X,Y: Field old -> new\", then the counts.\n"
    "      Maps of the same size are compared as they are read, in little memory.\n"
    "      --png OUT  also draw NEW in the editor's colours, changed cells framed\n"
    "                 in magenta (filled when a cell is under 3 pixels)\n"
    "      --limit N  list at most N cells (the counts stay whole)\n"
    "  tlvtool diff-git PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE\n"
    "      diff as git's external diff driver (exits 0 unless a map is refused):\n"
    "      git config diff.tlv.command 'tlvtool diff-git', and in .gitattributes\n"
    "      *.tlv diff=tlv\n"
    "  tlvtool resize IN OUT WIDTH HEIGHT [--anchor POS] [--ring]\n"
    "      Write IN at a new size of WIDTH x HEIGHT cells (1 to 9999 each) to OUT,\n"
    "      keeping its cells, name, capture-the-flag setting and texture list.\n"
    "      --anchor POS  where the old map goes: nw (default), n, ne, w, center, e,\n"
    "                    sw, s or se; centred along an axis by floor((new - old)\n"
    "                    / 2); cut where the new map is smaller\n"
    "      --ring        make the new map's outer ring indestructible walls, as a\n"
    "                    new map has, over the cells that land there\n"
    "      New cells are empty floor. OUT may be IN.\n"
    "  tlvtool --help\n"
    "\n"
    "Files are written only as regular files: an OUT that is a folder, a device,\n"
    "a FIFO or a socket, or a link into /proc, is refused. The file replaced keeps\n"
    "its owner, group, permissions and extended attributes; a file with several\n"
    "names (hard links) is replaced under the name given only, with a warning.\n"
    "Names are printed with control bytes escaped as \\xHH.\n"
    "\n"
    "Exit status:\n"
    "  0  success (for diff: the maps are the same)\n"
    "  1  usage error\n"
    "  2  a file cannot be read or written, is not a valid map file, or does not\n"
    "     fit in memory (nothing is written); or the output cannot be written\n"
    "  3  a file ended before all its cells; the cells not in the file keep their\n"
    "     reset contents (the command still does its job on the cells it has)\n"
    "  4  check --strict found a problem, or diff found a difference\n";

} // namespace talvor

using namespace talvor;

namespace {

// Output that could not be written (a full disk, a closed pipe's reader
// gone, /dev/full) is a failure, not a success.
int FinishOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        return Fail(FileRefused, std::string("cannot write the output: ")
                                     + (error ? std::strerror(error) : "write error"));
    }
    return status;
}

struct CommandLine {
    NewArguments New;
    CheckArguments Check;
    CopyArguments Copy;
    RenderArguments Render;
    ResizeArguments Resize;
    DiffArguments Diff;
    DiffGitArguments DiffGit;
    std::vector<std::string> HelpTopics; // "help" takes none, but says no more than --help
};

// Declares the commands and their options; `run` learns which command's
// function to call once the line has parsed.
void Declare(CLI::App& app, CommandLine& line, std::function<int()>& run)
{
    app.set_help_flag("-h,--help");
    app.require_subcommand(1, 1);
    auto command = [&](const char* name, std::vector<std::string>& positional, std::function<int()> call) {
        CLI::App* sub = app.add_subcommand(name);
        sub->add_option("ARGUMENTS", positional);
        sub->callback([&run, call] { run = call; });
        return sub;
    };
    command("help", line.HelpTopics, [] {
        std::fputs(Usage, stdout);
        return int{Success};
    });
    CLI::App* create = command("new", line.New.Positional, [&line] { return CommandNew(line.New); });
    create->add_option("--name", line.New.Name);
    CLI::App* check = command("check", line.Check.Positional, [&line] { return CommandCheck(line.Check); });
    check->add_flag("--strict", line.Check.Strict);
    check->add_flag("--json", line.Check.Json);
    command("copy", line.Copy.Positional, [&line] { return CommandCopy(line.Copy); });
    CLI::App* render = command("render", line.Render.Positional, [&line] { return CommandRender(line.Render); });
    render->add_option("--cell", line.Render.Cell);
    render->add_flag("--grid", line.Render.Grid);
    render->add_option("--select", line.Render.Select);
    CLI::App* resize = command("resize", line.Resize.Positional, [&line] { return CommandResize(line.Resize); });
    resize->add_option("--anchor", line.Resize.Anchor);
    resize->add_flag("--ring", line.Resize.Ring);
    CLI::App* diff = command("diff", line.Diff.Positional, [&line] { return CommandDiff(line.Diff); });
    diff->add_option("--png", line.Diff.Png);
    diff->add_option("--limit", line.Diff.Limit);
    diff->parse_complete_callback([&line, diff] {
        line.Diff.PngGiven = diff->count("--png") > 0;
        line.Diff.LimitGiven = diff->count("--limit") > 0;
    });
    command("diff-git", line.DiffGit.Positional, [&line] { return CommandDiffGit(line.DiffGit); });
    render->parse_complete_callback([&line, render] {
        line.Render.CellGiven = render->count("--cell") > 0;
        line.Render.SelectGiven = render->count("--select") > 0;
    });
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return UsageFailure("no command given");
    CLI::App app("tlvtool", "tlvtool");
    CommandLine line;
    std::function<int()> run;
    Declare(app, line, run);
    const std::string first = argv[1];
    const auto commands = app.get_subcommands([&first](const CLI::App* sub) { return sub->get_name() == first; });
    if (first.empty() || (first[0] != '-' && commands.empty()))
        return UsageFailure("unknown command \"" + first + "\"");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(Usage, stdout);
        return Success;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(Usage, stdout);
        return Success;
    } catch (const CLI::ParseError& error) {
        return UsageFailure(error.what());
    }
    return run ? run() : UsageFailure("no command given");
}

} // namespace

int main(int argc, char** argv)
{
    int status;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Each step reports its own shortage; this is the last resort.
        status = Fail(FileRefused, OutOfMemory(argc > 1 ? argv[1] : "run", argc > 2 ? argv[2] : ""));
    }
    return FinishOutput(status);
}
