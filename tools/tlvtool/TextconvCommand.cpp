// textconv: a map as text a reviewer can read, one line per cell, for git's
// diff, log -p, show and blame.
#include "ToolCommand.h"

#include "mapfile/MapInput.h"
#include "maprecords/MapText.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace talvor {

namespace {

int RunTextconv(const std::vector<std::string>& positional)
{
    if (positional.size() != 1)
        return UsageFailure("textconv", "textconv takes FILE");
    MapInput input(positional[0]);
    const std::string& path = input.Name();
    LineOutput out(WriteToStandardOutput);
    try {
        // WriteMapText gets two ways to the same input, as a stream of cells and as raw bytes, so
        // that a file that is not a map can still be shown as it stands.
        const MapTextEnd end = WriteMapText(
            {[&](std::optional<MapCellStream>& stream) { input.OpenStream(stream); },
             [&]() -> const MapBytes& { return input.Bytes(); }},
            out);
        // The text is flushed before the warnings, so they follow the lines they are about.
        out.Flush();
        if (end.EarlyEnd)
            WarnEarlyEnd(path, *end.EarlyEnd);
        if (!end.NotAMap.empty())
            Warn("not a readable map: " + end.NotAMap);
        // A map that ended early or a file that is no map still counts as success, with warnings
        // only, because git stops on a textconv that fails.
        return int{Success};
    } catch (const MapFileError& error) {
        // Lines made before the failure are still in the output object; flushing here prints them
        // ahead of the error.
        out.Flush();
        return Fail(FileRefused, error.what());
    }
}

CommandRun Declare(CLI::App& command)
{
    // Shared with the returned lambda because CLI11 fills the vector after Declare has returned.
    auto positional = std::make_shared<std::vector<std::string>>();
    command.add_option("ARGUMENTS", *positional);
    return [positional] { return RunTextconv(*positional); };
}

const ToolForm Forms[] = {
    {"FILE", "map"},
};

const char* const Summary =
    "Print FILE (\"-\": standard input) as text for git's diff, log -p, show\n"
    "and blame: the header, then one line per cell in file order, \"X,Y\" and\n"
    "the cell in words with texture and power-up names. A file that is not a\n"
    "map is shown as far as it reads, then as it stands, with exit status 0\n"
    "so that git goes on. Set up with tlvtool git-setup, or by hand with\n"
    "git config diff.tlv.textconv 'tlvtool textconv'";

} // namespace

// This command has no options and no notes; the empty values add no lines to its help.
const ToolCommand TextconvCommand = {"textconv", Forms, Summary, {}, "", Declare};

} // namespace talvor
