// merge: three maps merged cell by cell, as a merge tool would merge text.
#include "ToolCommand.h"

#include "MergeRun.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace talvor {

namespace {

// Filled while the command line is parsed and read once that is over. An empty optional means the
// option was not given, which RunMergeCommand tells apart from one given with empty text.
struct MergeArguments {
    std::vector<std::string> Positional; // BASE OURS THEIRS
    std::optional<std::string> Output, Png, Offset;
    // Any text is accepted here; RunMergeCommand refuses what is neither ours nor theirs.
    std::string Prefer = "ours";
};

// Checks the arguments from the command line alone, then copies them into a MergeRun. A usage
// mistake returns before RunMerge is called, so it never touches OUT.
int RunMergeCommand(const MergeArguments& args)
{
    if (args.Prefer != "ours" && args.Prefer != "theirs")
        return UsageFailure("merge", "--prefer must be ours or theirs");
    if (args.Positional.size() != 3)
        return UsageFailure("merge", "merge takes BASE OURS THEIRS");
    // A reason in words, or empty when standard input is named at most once; it can be read
    // through only once.
    const std::string twice = WhyStandardInputTwice(args.Positional);
    if (!twice.empty())
        return UsageFailure("merge", twice);
    // A missing -o and an empty one, as from an unset shell variable, get the same message.
    if (!args.Output || args.Output->empty())
        return UsageFailure("merge", "merge needs -o OUT, the file the merged map is written to");
    if (args.Png && args.Png->empty())
        return UsageFailure("merge", "--png needs a file name");
    MergeRun run;
    // Without --offset the parser is not called and run.Offset stays empty, which leaves the merge
    // to find the offset from the cells.
    if (args.Offset && !ParseMergeOffset(*args.Offset, run.Offset))
        return UsageFailure("merge", "--offset takes DX,DY, two whole numbers from -" + std::to_string(MostMergeOffset)
                                         + " to " + std::to_string(MostMergeOffset) + ", as in --offset -1,0");
    // Set whether or not an offset was given; RunMerge puts it in the message for an offset that
    // no resize called for.
    run.OffsetGivenBy = "--offset";
    run.Base = args.Positional[0];
    run.Ours = args.Positional[1];
    run.Theirs = args.Positional[2];
    // Shown and the three file names stay empty, so messages call each map by its path.
    run.Output = *args.Output;
    run.Png = args.Png;
    run.PreferTheirs = args.Prefer == "theirs";
    return RunMerge(run);
}

// The options write straight into the shared arguments, and the returned function reads them after
// parsing. Each lambda holds the shared pointer, so the arguments outlive this call.
CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<MergeArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    // Runs only when the option appears, which keeps the optional empty otherwise.
    command.add_option_function<std::string>("-o,--output", [args](const std::string& value) { args->Output = value; });
    command.add_option_function<std::string>("--png", [args](const std::string& value) { args->Png = value; });
    command.add_option("--prefer", args->Prefer);
    command.add_option_function<std::string>("--offset", [args](const std::string& value) { args->Offset = value; });
    return [args] { return RunMergeCommand(*args); };
}

// The second string has one word for each positional argument, in the order of the form.
const ToolForm Forms[] = {
    {"BASE OURS THEIRS -o OUT [--png CONFLICTS.png] [--prefer ours|theirs]\n"
     "[--offset DX,DY]", "map map map"},
};

// Each entry has a short text and a longer one with markup. Declare does not read this table, so
// an option added or renamed there must be changed here too. The offset limits are written out in
// the text, while the usage message takes them from MostMergeOffset.
const ToolOption Options[] = {
    {"-o,--output", "OUT", nullptr,
     "where the merged map is written",
     "Where the merged map is written."},
    {"--png", "CONFLICTS.png", "png",
     "also draw the merged map, conflicts marked",
     "Also draw the merged map as **render** does, at its default cell size,\n"
     "with each conflicting cell framed in magenta (filled when a cell is under\n"
     "3 pixels). It is written as maps are, and never over one of the maps."},
    {"--prefer", "ours|theirs", nullptr,
     "the side a conflict keeps (default ours)",
     "The side whose cell, name or texture name a conflict keeps, and whose\n"
     "map is written when the whole map is a conflict. The default is\n"
     "**ours**."},
    {"--offset", "DX,DY", nullptr,
     "the side that resized holds BASE's cell X,Y at\n"
     "X+DX,Y+DY (both sides, when both resized)",
     "Where the side that resized the map put *BASE*: that side's cell\n"
     "*X*+*DX*,*Y*+*DY* is *BASE*'s cell *X*,*Y* (when both sides resized, both\n"
     "sides'), instead of finding it from the cells; each within -19998 to\n"
     "19998. **diff** *BASE* *SIDE* prints the offset it finds. When all three\n"
     "maps have one size no side resized, and the merge is refused (status 2)."},
};

// The exit statuses named here are those Merge returns in MergeRun.cpp: 0 without conflicts, 1
// with them, though OUT is written in both cases.
const char* const Summary =
    "Merge the changes OURS and THEIRS made to BASE into OUT, cell by cell: a\n"
    "cell changed on one side takes that side's cell, on both sides alike that\n"
    "cell; changed differently, it is a conflict and OUT holds OURS' cell. The\n"
    "name, capture-the-flag and the texture list merge too (THEIRS' new\n"
    "textures go after OURS' list, its cells renumbered); a map resized on one\n"
    "side (or alike on both) is aligned where its cells show the resize put\n"
    "BASE, and when they do not tell, that is a conflict. Prints each\n"
    "conflict as\n"
    "\"OUT:X,Y: conflict: ours ..., theirs ..., base ...\", then a summary.\n"
    "OUT is always a whole map; exit 0 merged cleanly, 1 conflicts, 2 a map\n"
    "refused (nothing written). OUT may be OURS. One of BASE, OURS and THEIRS\n"
    "may be \"-\": standard input. On a terminal a last line gives the editor\n"
    "command that opens OUT at the first conflicting cell.";

} // namespace

const ToolCommand MergeCommand = {"merge", Forms, Summary, Options, "", Declare};

} // namespace talvor
