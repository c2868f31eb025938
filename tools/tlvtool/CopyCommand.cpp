// copy: a map rewritten exactly as the editor saves it.
#include "ToolCommand.h"

#include "mapfile/MapFileSave.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <span>

namespace talvor {

namespace {

// Copies a map as a stream: Declare binds the paths, and RunCopy opens IN, then the save, hands
// over the header, then the cells, and finishes the save. Trouble while reading or passing on the
// cells is reported against IN, while opening and finishing the save go through RefuseOnFailure.
const char* const Name = "copy";

struct CopyArguments {
    std::vector<std::string> Positional; // IN OUT
};

int RunCopy(const CopyArguments& args)
{
    if (args.Positional.size() != 2)
        return UsageFailure(Name, "copy takes IN and OUT");
    MapInput input(args.Positional[0]);
    // IN's cells are written as they are read; a refusal of IN, found
    // anywhere in it, comes before OUT's and leaves OUT as it was.
    std::optional<MapCellStream> stream;
    try {
        input.OpenStream(stream);
    } catch (const std::exception& error) {
        return Fail(FileRefused, RefusalText(error, input.Name()));
    }
    // Shared by both guarded steps, the opening of the save and its finish, so they report under
    // the same command and input.
    const CommandStep step {"copy", input.Name(), StreamedMapSave::MemoryBytes()};
    std::optional<StreamedMapSave> save;
    const int made = RefuseOnFailure(step, [&] {
        save.emplace(args.Positional[1]);
        return int{Success};
    });
    if (made != Success)
        return made;
    try {
        const MapHeader& header = stream->Header();
        save->Header(header.Name, header.Width, header.Height, header.CaptureTheFlag, header.Textures);
        save->CellsOf(*stream);
    } catch (const std::exception& error) {
        return Fail(FileRefused, RefusalText(error, input.Name()));
    }
    // Comes after CellsOf, when the stream has been read through.
    WarnCellsOffTheirLines(input.Name(), *stream);
    const int status = RefuseOnFailure(step, [&] {
        Warn(save->Finish().Notes);
        return int{Success};
    });
    // A failed finish outranks the way IN ended, which is looked at only after success.
    return status == Success ? EndStatus(input.Name(), EndOf(*stream)) : status;
}

CommandRun Declare(CLI::App& command)
{
    // Shared ownership, because parsing fills the arguments after Declare has returned; the
    // returned function keeps them alive.
    auto args = std::make_shared<CopyArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    return [args] { return RunCopy(*args); };
}

const ToolForm Forms[] = {
    {"IN OUT", "map map"},
};

const char* const Summary =
    "Read IN (\"-\": standard input) and write it to OUT exactly as the editor\n"
    "saves it. OUT is replaced only once the new file is complete.";

} // namespace

const ToolCommand CopyCommand = {Name, Forms, Summary, {}, "", Declare};

} // namespace talvor
