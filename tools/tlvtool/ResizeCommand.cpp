// resize: a new size that keeps the cells, and says what it could not keep.
#include "ToolCommand.h"

#include "maprecords/ResizeWords.h"

#include "mapfile/MapFileSave.h"
#include "mapedit/MapResize.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <span>

namespace talvor {

namespace {

const char* const Name = "resize";

// CLI11 fills these fields while it parses, and RunResize checks them afterwards. Sizes and anchor
// stay text until then, so a bad one gets this command's own usage message.
struct ResizeArguments {
    std::vector<std::string> Positional; // IN OUT WIDTH HEIGHT
    std::string Anchor = "nw";
    bool Ring = false;
    bool MoveRing = false;
};

// What the resize lost, on stderr: the counts, the old border cells it
// opened, and a warning when the game loses spawns or flags by it.
void ReportLosses(const ResizeLosses& losses, const std::string& input, const std::string& output)
{
    // The names are quoted here because the words are put into the messages as they are given.
    const ResizeLossWords words = ResizeLossesInWords(losses, "\"" + input + "\"", "\"" + output + "\"");
    for (const std::string& count : words.Counts)
        PrintLine(stderr, "tlvtool: " + count);
    for (const std::string& warning : words.Warnings)
        Warn(warning);
}

// The anchor, the number of arguments and the two sizes are checked in that order, each with a
// usage error, before the maps are opened for the copy. The rest runs inside RefuseOnFailure, so
// the steps in its body need no error handling of their own.
int RunResize(const ResizeArguments& args)
{
    const std::optional<ResizeAnchor> anchor = ParseAnchor(args.Anchor);
    if (!anchor)
        return UsageFailure(Name, "--anchor must be one of nw, n, ne, w, center, e, sw, s, se");
    // The count has to be checked before the indexing below: the option takes a list of any
    // length, and Positional[3] must exist.
    if (args.Positional.size() != 4)
        return UsageFailure(Name, "resize takes IN OUT WIDTH HEIGHT");
    MapInput input(args.Positional[0]);
    const std::string& output = args.Positional[1];
    std::int32_t width = 0, height = 0;
    if (!ParseExtent(args.Positional[2], width) || !ParseExtent(args.Positional[3], height))
        return UsageFailure(Name, "WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    // The old map is read as the new one is written, a column at a time:
    // the memory held is the stream's and the writing's, whatever the size.
    // A refusal of IN, found anywhere in it, comes before OUT's and leaves
    // OUT as it was.
    return RefuseOnFailure({"resize", input.Name(), MapCellStream::MemoryBytes + StreamedMapSave::MemoryBytes()}, [&] {
        // The stream is opened inside the guarded body, into an optional that starts empty, so a
        // failure to open IN is handled like one found later while reading cells.
        std::optional<MapCellStream> old;
        input.OpenStream(old);
        const MapHeader& header = old->Header();
        StreamedMapSave save(output);
        // Only the two sizes are new; the name, the capture-the-flag setting and the textures are
        // passed on from IN. The header goes to the save before any cells do.
        save.Header(header.Name, width, height, header.CaptureTheFlag, header.Textures);
        // MoveRing is tested first, so it wins when both flags are given, as the help promises.
        // With neither flag the mode is Keep.
        const RingMode ring = args.MoveRing ? RingMode::MoveRing : args.Ring ? RingMode::Ring : RingMode::Keep;
        // ResizeCells pulls from the old stream and hands each finished run of cells to the
        // lambda, which passes it straight to the save. The losses are complete once it returns.
        const ResizeLosses losses =
            ResizeCells(*old, width, height, *anchor, ring, [&](std::span<const TTile> cells) { save.Cells(cells); });
        // Finish comes before the losses are reported, so a save that fails here by throwing does
        // not also print counts for a map that was not completed.
        Warn(save.Finish().Notes);
        ReportLosses(losses, input.Name(), output);
        // An IN that ended early still gives a finished OUT; EndStatus then prints a warning and
        // returns EndedEarly (3).
        return EndStatus(input.Name(), EndOf(*old));
    });
}

CommandRun Declare(CLI::App& command)
{
    // CLI11 keeps references to these fields and writes to them after Declare has returned. The
    // returned lambda shares ownership, so they are still alive when the command runs; locals
    // would dangle.
    auto args = std::make_shared<ResizeArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option("--anchor", args->Anchor);
    command.add_flag("--ring", args->Ring);
    command.add_flag("--move-ring", args->MoveRing);
    return [args] { return RunResize(*args); };
}

// The second string has one kind per argument, in the order RunResize indexes them: IN and OUT are
// maps, WIDTH and HEIGHT are offered no files.
const ToolForm Forms[] = {
    {"IN OUT WIDTH HEIGHT [--anchor POS] [--ring | --move-ring]", "map map - -"},
};

// These entries describe the options and do not declare them, so a name changed here must be
// changed in Declare too. The floor in --anchor matters for odd negative differences: from 7
// columns to 4, floor(-3 / 2) is -2, where C++ integer division would give -1.
const ToolOption Options[] = {
    {"--anchor", "POS", nullptr,
     "where the old map goes: nw (default), n, ne, w, center, e,\n"
     "sw, s or se; centred along an axis by floor((new - old)\n"
     "/ 2); cut where the new map is smaller",
     "Where the old map goes in the new one: **nw** (the default), **n**,\n"
     "**ne**, **w**, **center**, **e**, **sw**, **s** or **se**. Along an axis\n"
     "where it is centred, the old map's first column or row lands at\n"
     "floor((*new* - *old*) / 2), which is negative when the new map is smaller."},
    {"--ring", nullptr, nullptr,
     "make the new map's outer ring indestructible walls, as a\n"
     "new map has, over the cells that land there",
     "Make the new map's outer ring indestructible walls, as a new map's is,\n"
     "also over cells of the old map that land there."},
    {"--move-ring", nullptr, nullptr,
     "as --ring, and open the old map's border: each of its\n"
     "cells inside the new ring that is still the ring's wall\n"
     "(indestructible, visible, every texture 0) becomes empty\n"
     "floor; its other cells stay. Given with --ring, the\n"
     "same as alone",
     "As **--ring**, and open the old map's border: each cell of the old\n"
     "map's outer ring that lands inside the new ring and is still the wall a\n"
     "new map's ring is made of (indestructible, not invisible, every texture\n"
     "0) becomes empty floor, so the new cells join the old map. The other\n"
     "cells of the old border (floor, or walls painted or changed) stay as\n"
     "they are; those cut by a smaller map are cut, and those on the new ring\n"
     "are its walls. Given with **--ring**, it is the same as alone."},
};

const char* const Summary =
    "Write IN (\"-\": standard input) at a new size of WIDTH x HEIGHT cells\n"
    "(1 to 9999 each) to OUT, keeping its cells, name, capture-the-flag\n"
    "setting and texture list.";
const char* const Notes =
    "New cells are empty floor. OUT may be IN. The cells cut, and those the\n"
    "ring replaced, are counted on standard error (walls, player spawns, flag\n"
    "spawns, power-ups), as are the cells of the old border that --move-ring\n"
    "opened, with a warning when spawns or flags are lost.";

} // namespace

// The spans refer to the static arrays above. The extern declaration in ToolCommand.h gives this
// const object external linkage, which the table in ToolCommands.cpp needs to take its address.
const ToolCommand ResizeCommand = {Name, Forms, Summary, Options, Notes, Declare};

} // namespace talvor
