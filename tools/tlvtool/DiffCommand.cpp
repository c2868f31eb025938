// diff: what changed between two maps, read as they stream.
#include "ToolCommand.h"

#include "mapview/DiffImage.h"
#include "DiffOutput.h"
#include "DiffRun.h"
#include "safefile/FileReplacement.h"
#include "mapfile/MapInput.h"
#include "mapfile/MapCellStream.h"
#include "mapcompare/MapComparison.h"
#include "maprecords/DiffRecords.h"
#include "system/MemoryBudget.h"
#include "mapview/PngWriter.h"
#include "maprecords/TerminalText.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>

namespace talvor {

namespace {

// What the comparison tells diff: the output hears the headers and the
// changed cells, the image (when there is one) each of NEW's cells. A
// refusal is worded by the step the comparison is at.
class DiffListener final : public MapComparisonListener {
public:
    // Keeps references, not copies: the output, the step and the name must outlive the listener.
    // `image` may be null, when no PNG was asked for.
    DiffListener(DiffOutput& out, StreamedMapImage* image, CommandStep& step, const std::string& oldName)
        : Out(out), Image(image), Step(step), OldName(oldName)
    {
    }
    void Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                 const DiffAlignment* alignment) override
    {
        // With --png the step stands at "draw" NEW by now, so without an alignment it goes back to
        // "compare" OLD before the cells come. With an alignment the step stays as it was.
        if (!alignment)
            Step = {"compare", OldName};
        Out.Headers(old, now, diff, alignment);
    }
    void Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now) override { Out.Cell(x, y, old, now); }
    void NewCell(std::int32_t x, std::int32_t y, const TTile& now, bool changed) override
    {
        // Image is used without a null check: RunDiff sets EveryCell just when there is an image,
        // and the two must stay tied.
        Image->Cell(x, y, now, changed);
    }

private:
    DiffOutput& Out;
    StreamedMapImage* Image;
    CommandStep& Step;
    const std::string& OldName;
};

// Opens the image's target first, so that a refused one costs no reading.
struct DiffPng {
    // Compares the target with the maps by their `struct stat`, not by the spelling of the paths.
    // A map without an identity is passed over.
    DiffPng(const std::string& path, const std::vector<const MapInput*>& maps) : File(path, "write"), Path(path)
    {
        for (const MapInput* map : maps) {
            const std::optional<struct stat> source = map->Identity();
            if (source && File.Replaces(*source))
                File.Fail("it is one of the maps being compared; nothing was written");
        }
    }
    FileReplacement File;
    std::string Path;
};

} // namespace

// Opens both streams, prepares the image if one is asked for, then lets CompareMapStreams drive
// the listener, which prints and draws as the cells arrive. The counts and the PNG follow once the
// comparison has returned. Exceptions from opening, comparing or drawing all end in the one catch
// below, worded by `step`.
int RunDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options)
{
    MapInput oldInput(oldPath), newInput(newPath);
    // Two sets of names are in use: the labels go to the output and the early-end texts, the
    // inputs' own names to `step` and the usage failure. RefusedMap gets both pairs.
    const std::string oldName = options.OldLabel.empty() ? oldInput.Name() : options.OldLabel;
    const std::string newName = options.NewLabel.empty() ? newInput.Name() : options.NewLabel;
    const bool forGit = options.Format == DiffFormat::Git;
    // Declared before `out`, so destroyed after it: DiffOutput needs the headers to outlive it.
    std::optional<MapCellStream> old, now;
    // Stands outside the try so that the catch can add a refusal to the same output.
    DiffOutput out(options.Format, oldName, newName);
    bool differs = false;
    CellsEnd oldEnd, newEnd;
    // The listener holds a reference to this, so a change made on either side shows in the text of
    // a later failure.
    CommandStep step{"compare", oldInput.Name()};
    try {
        oldInput.OpenStream(old);
        newInput.OpenStream(now);
        // The image takes its size from NEW, as it is NEW's cells that are drawn.
        const MapHeader& b = now->Header();
        std::optional<DiffPng> png;
        std::optional<StreamedMapImage> image;
        if (options.Png) {
            png.emplace(*options.Png, std::vector<const MapInput*>{&oldInput, &newInput});
            // 0 means that --cell was not given; ParseExtent's range starts at 1, so the two
            // cannot be confused.
            const int pitch = options.CellPixels ? options.CellPixels : DefaultCellPixels(b.Width, b.Height);
            const std::string tooLarge = WhyImageTooLarge(b.Width, b.Height, pitch);
            // Has to come before the image is built: StreamedMapImage multiplies the map's size by
            // the pitch as ints, with no check of its own.
            if (!tooLarge.empty())
                return UsageFailure("diff", "\"" + newInput.Name() + "\": " + tooLarge);
            // From here a failure is about drawing NEW, such as too little memory for the image.
            step = {"draw", newInput.Name()};
            RequireImageMemory(b.Width, b.Height, pitch);
            image.emplace(b.Width, b.Height, pitch);
        }
        MapComparisonOptions comparison;
        comparison.Listed = options.Limit;
        comparison.Offset = options.Offset;
        // The image needs the unchanged cells too, not just those that differ.
        comparison.EveryCell = image.has_value();
        DiffListener listener(out, image ? &*image : nullptr, step, oldInput.Name());
        const DiffCounts counts = CompareMapStreams(*old, *now, comparison, listener);
        // `counts` ends with the try block, but the exit status below still needs both ends.
        oldEnd = counts.OldEnd;
        newEnd = counts.NewEnd;
        out.Counts(counts);
        // The text goes out before the PNG is written, so a failure there comes after a whole
        // report.
        out.Flush();
        // Reached only when the comparison did not throw, so a refused map never gets as far as
        // replacing the target. Finish comes before Replace, and what Replace returns is passed on
        // as a warning.
        if (png) {
            WritePng(png->File.Fd(), png->Path, image->Image());
            png->File.Finish();
            Warn(png->File.Replace());
        }
        // Cells that only one map holds do not count by themselves: 0 header changes, 0 texture
        // changes and 3 changed cells make a difference, 0, 0 and 0 do not, whatever OnlyOld and
        // OnlyNew say.
        differs = counts.Header + counts.Textures > 0 || counts.Changed > 0;
    } catch (const std::exception& error) {
        // What was printed before stands; the refusal follows it.
        const std::string message = StepFailureText(step, error);
        // The cast gives null for an error that is not a MapFileError, such as one from the PNG.
        out.Refusal(RefusedMap(error, oldInput.Name(), newInput.Name(), oldName, newName), message,
                    dynamic_cast<const MapFileError*>(&error));
        // For git the refusal is already a line of the output, and another status would stop git.
        return forGit ? int{Success} : Fail(FileRefused, message);
    }
    if (forGit) {
        // git shows what the driver prints, not always its standard error.
        for (const std::string& early : {EarlyEndText(oldName, oldEnd), EarlyEndText(newName, newEnd)})
            if (!early.empty())
                out.Note(early);
        // The notes were added after the flush in the try block, so they need one of their own.
        out.Flush();
        return Success;
    }
    WarnEarlyEnd(oldName, oldEnd);
    WarnEarlyEnd(newName, newEnd);
    // An early end outranks a difference: a cut map that also differs gives 3, not 4, since its
    // missing part was not compared.
    if (oldEnd.EarlyEnd || newEnd.EarlyEnd)
        return EndedEarly;
    return differs ? Findings : Success;
}

namespace {

// The options with a value are kept as the text given, so that RunDiffCommand can word a bad one
// itself. An unset optional means the option was not given, which differs from an empty value.
struct DiffArguments {
    std::vector<std::string> Positional; // OLD NEW
    std::optional<std::string> Png;
    std::optional<std::string> Cell;
    std::optional<std::string> Limit;
    std::optional<std::string> Offset;
    bool Json = false;
};

const char* const Name = "diff";

// Turns the texts into DiffOptions and stops at the first one that is wrong, before either map is
// opened.
int RunDiffCommand(const DiffArguments& args)
{
    DiffOptions options;
    options.Format = args.Json ? DiffFormat::Json : DiffFormat::Text;
    // Without --limit the default stays, the largest 64-bit number. A limit of 0 is accepted: no
    // cell is listed, but the counts remain.
    if (args.Limit && !ParseCount(*args.Limit, options.Limit))
        return UsageFailure(Name, "--limit needs a whole number of cells from 0");
    if (args.Png) {
        if (args.Png->empty())
            return UsageFailure(Name, "--png needs a file name");
        options.Png = args.Png;
    }
    // Left unset, the offset is found from the cells when the sizes differ. With "-3,2", OLD's
    // cell 10,10 is compared with NEW's 7,12.
    if (args.Offset) {
        CellOffset offset;
        if (!ParseNumberPair(*args.Offset, offset.Dx, offset.Dy))
            return UsageFailure(Name, "--offset needs DX,DY: whole numbers, each may be negative");
        options.Offset = offset;
    }
    // Checked before the number is parsed, so --cell without --png gets this message even when its
    // value is bad too.
    if (args.Cell && !args.Png)
        return UsageFailure(Name, "--cell goes with --png: it sets the pixels per cell of the image");
    if (args.Cell && !ParseExtent(*args.Cell, options.CellPixels))
        return UsageFailure(Name, "--cell needs a whole number of pixels from 1 to 9999");
    if (args.Positional.size() != 2)
        return UsageFailure(Name, "diff takes OLD and NEW");
    // Standard input can be read only once, so it cannot serve as both OLD and NEW.
    const std::string twice = WhyStandardInputTwice(args.Positional);
    if (!twice.empty())
        return UsageFailure(Name, twice);
    return RunDiff(args.Positional[0], args.Positional[1], options);
}

// Only registers the options; the values are filled in when the command line is parsed, after this
// has returned. The arguments are therefore shared: CLI11 keeps references to Positional and Json,
// and the returned function, which holds a share, must live until parsing is done.
CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<DiffArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option_function<std::string>("--png", [args](const std::string& value) { args->Png = value; });
    command.add_option_function<std::string>("--cell", [args](const std::string& value) { args->Cell = value; });
    command.add_option_function<std::string>("--limit", [args](const std::string& value) { args->Limit = value; });
    command.add_option_function<std::string>("--offset", [args](const std::string& value) { args->Offset = value; });
    command.add_flag("--json", args->Json);
    return [args] { return RunDiffCommand(*args); };
}

// The second text has one word for each positional argument.
const ToolForm Forms[] = {
    {"OLD NEW [--png OUT] [--cell N] [--limit N] [--offset DX,DY] [--json]", "map map"},
};

// Each option has a short text and a longer one with markup, and a null value name marks a flag.
// Limits such as 1 to 9999 are also written out in RunDiffCommand's messages, so a change to one
// belongs in both.
const ToolOption Options[] = {
    {"--png", "OUT", "png",
     "also draw NEW in the editor's colours, changed cells\n"
     "framed in magenta, 2 pixels wide or an eighth of a cell\n"
     "(filled when a cell is under 5 pixels)",
     "Also draw *NEW* as **render** does, with each changed cell framed in\n"
     "magenta, the frame 2 pixels wide or an eighth of the cell, whichever is\n"
     "more, so that it still shows when the image is scaled down (a cell under\n"
     "5 pixels is filled with magenta). Maps of different sizes are drawn\n"
     "without marks when the offset cannot be told. The image needs its own memory (3 bytes a pixel, checked\n"
     "first). *OUT* is written as maps are, and never over *OLD* or *NEW*."},
    {"--cell", "N", nullptr,
     "the image's pixels per cell (default as for render)",
     "The image's pixels per cell, 1 to 9999, with **--png**; the default is\n"
     "**render**'s."},
    {"--limit", "N", nullptr,
     "list at most N cells (the counts stay whole)",
     "List at most *N* cells; the counts still count them all."},
    {"--offset", "DX,DY", nullptr,
     "compare OLD's cell X,Y with NEW's X+DX,Y+DY",
     "Compare *OLD*'s cell *X*,*Y* with *NEW*'s *X*+*DX*,*Y*+*DY*, whatever the\n"
     "sizes, instead of finding the offset (`Offset: DX,DY (given)`)."},
    {"--json", nullptr, nullptr,
     "print JSON Lines: the header changes, one object a\n"
     "changed cell, the counts; a map that cannot be read gives\n"
     "an \"error\" record (the keys are listed in tlvtool(1))",
     "Print JSON Lines (one JSON object a line) instead of text, valid\n"
     "whatever happens. Texts from the files are escaped as on the terminal.\n"
     "The keys (which later versions keep) are, in this order of records:\n"
     "first one object with **old_file** and **new_file** (the paths as given,\n"
     "or **<stdin>**) and, for what differs, **name**, **size** (objects with\n"
     "**width** and **height**) and **capture_the_flag**, each an object with\n"
     "**old** and **new**, and for maps compared through an offset **offset**:\n"
     "an object with **x**, **y**, **anchors** (the anchors of one resize that\n"
     "give it, null when none does or when it is given) and **given** (true for\n"
     "**--offset**), or null when it cannot be told; then one object for each texture position that\n"
     "differs, with **texture** (the position), **old** and **new** (the names,\n"
     "null for a position that list lacks); then one object for each changed\n"
     "cell, with **x**, **y** and **fields**, which has a key for each field\n"
     "that changed (**Wall**, **Top**, ... as in the text) holding **old** and\n"
     "**new** (numbers as in the text) and, for a texture or a power-up kind,\n"
     "**old_name** and **new_name** (null for a position outside the list, a\n"
     "texture of a map without textures, no power-up or an unknown kind);\n"
     "last **counts**, an object with **header**, **textures**,\n"
     "**cells_changed** (null when the cells were not compared),\n"
     "**cells_listed**, **cells_compared** (the cells both maps hold),\n"
     "**cells_only_old** and **cells_only_new** (0 for maps of the same\n"
     "size; null when the cells were not compared). A map that cannot be read ends\n"
     "the output with an object as **check --json** gives: **file** (the map\n"
     "that was refused, null when that is not known) and **error**, an object\n"
     "with **message**, **line** and **column**."},
};

// The offset wording quoted here is what OffsetLine in DiffOutput.cpp prints.
const char* const Summary =
    "Print what changed from OLD to NEW (either may be \"-\": standard input,\n"
    "or a pipe: diff <(git show A:m.tlv) <(git show B:m.tlv)):\n"
    "the name, size, capture-the-flag and texture list (added, removed,\n"
    "renamed, by position), then each changed cell in file order as\n"
    "\"X,Y: Field old -> new\", a texture with its name in its map's list\n"
    "(\"Top 1 (brick.bmp) -> 2 (metal.bmp)\"), a power-up kind with its\n"
    "name, then the counts.\n"
    "Maps of the same size are compared as they are read, in little memory.\n"
    "Maps of different sizes are compared where the resize (or resizes)\n"
    "that made NEW put OLD, found from their cells (\"Offset: DX,DY\"), each\n"
    "cell both hold listed at its place in NEW; the cells only one holds\n"
    "are counted. Where the cells do not tell, only the headers are\n"
    "compared.";

} // namespace

const ToolCommand DiffCommand = {Name, Forms, Summary, Options, "", Declare};

} // namespace talvor
