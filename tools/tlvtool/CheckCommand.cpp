// check: each map's summary and the problems a level designer should fix,
// for one map or many (read at once by several threads, reported in the
// order given).
#include "ToolCommand.h"

#include "maprecords/CheckRecord.h"
#include "maprecords/ErrorRecord.h"
#include "mapcheck/MapStatistics.h"
#include "mapfile/MapCellHalves.h"
#include "EditorCommand.h"
#include "MemoryGate.h"
#include "OrderedOutput.h"
#include "maprecords/TerminalText.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <sched.h>

#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace talvor {

namespace {

const char* const Name = "check";

struct CheckArguments {
    std::vector<std::string> Files;
    bool Strict = false; // problems make the exit status 4
    bool Json = false;   // one JSON object a line instead of text
    bool Quiet = false;  // text: the problems only
    std::optional<std::string> Cells;
    std::optional<std::string> Jobs;
};

struct CheckSettings {
    bool Strict = false;
    bool Json = false;
    bool Quiet = false;
    std::uint64_t Listed = ListedCells;
};

// Each line as a compiler writes one, file name first, so that editors and
// build systems pick them up: "FILE: summary: ...", "FILE:X,Y: RULE: what
// that cell has", "FILE: RULE: what the map lacks".
void WriteText(OutputBlocks& out, const std::string& file, const MapSummary& map, const MapStatistics& stats,
               const std::vector<MapProblem>& problems, const CheckSettings& settings)
{
    const std::string name = TerminalText(file);
    if (!settings.Quiet)
        out.Add(name + ": summary: " + TerminalText(map.Name) + ", " + std::to_string(map.Width) + " x "
                + std::to_string(map.Height) + " cells, " + (map.CaptureTheFlag ? "" : "not ") + "capture-the-flag, "
                + Counted(map.Textures, "texture") + ", " + Counted(stats.Walls, "wall") + ", "
                + Counted(stats.Floor, "floor cell") + ", " + Counted(stats.PowerUps, "power-up") + ", "
                + Counted(stats.PlayerSpawns, "player spawn") + ", " + Counted(stats.FlagSpawns, "flag spawn") + "\n");
    for (const MapProblem& problem : problems) {
        const std::string what = TerminalText(problem.CellMessage.empty() ? problem.Message : problem.CellMessage);
        for (const CellPosition& cell : problem.FirstCells)
            out.Add(name + ":" + std::to_string(cell.first) + "," + std::to_string(cell.second) + ": " + problem.Rule
                    + ": " + what + "\n");
        // The rule's own line when no cell says it all: a map-level problem,
        // or more cells than were listed.
        const std::size_t listed = problem.FirstCells.size();
        if (listed == 0 || problem.Count > listed)
            out.Add(name + ": " + problem.Rule + ": " + TerminalText(problem.Message)
                    + (listed == 1 ? "; the first is listed" : "")
                    + (listed > 1 ? "; the first " + std::to_string(listed) + " are listed" : "") + "\n");
    }
}

// One line of JSON, the keys and values maprecords gives; the cell lists
// are written as they go, as they can be long.
void WriteJson(OutputBlocks& out, const std::string& file, const MapSummary& map, const MapStatistics& stats,
               const std::vector<MapProblem>& problems)
{
    WriteCheckRecord(file, map, stats, problems, [&](const std::string& text) { out.Add(text); });
}

// Checks one map and prints its report; returns its exit status. The
// first cell a problem lists goes into `firstCell`.
int CheckOne(MapInput& input, const CheckSettings& settings, MemoryGate* gate, OrderedOutput& output,
             std::size_t index, std::optional<CellPosition>& firstCell)
{
    OutputBlocks out(output, index, stdout);
    OutputBlocks err(output, index, stderr);
    MapSummary map;
    std::optional<MapReport> report;
    try {
        // The map is read as a stream, its cells counted as they come: what
        // a check holds is the stream and the cells it lists.
        GatePlace place(gate, MapCellHalves::MemoryBytes);
        std::optional<MapCellStream> stream;
        input.OpenStream(stream);
        CellsEnd end;
        report.emplace(ReportMap(*stream, settings.Listed, end));
        const MapHeader& header = stream->Header();
        map = SummaryOf(header, end);
    } catch (const std::exception& error) {
        const std::string message = RefusalText(error, input.Name());
        if (settings.Json)
            out.Add(JsonLine(JsonErrorRecord(&input.Name(), message, dynamic_cast<const MapFileError*>(&error))));
        out.Flush();
        err.Add(TerminalText("tlvtool: " + message) + "\n");
        return FileRefused;
    }
    const std::vector<MapProblem>& problems = report->Problems;
    for (const MapProblem& problem : problems)
        if (!firstCell && !problem.FirstCells.empty())
            firstCell = problem.FirstCells.front();
    if (settings.Json)
        WriteJson(out, input.Name(), map, report->Stats, problems);
    else
        WriteText(out, input.Name(), map, report->Stats, problems, settings);
    out.Flush();
    const std::string early = EarlyEndText(input.Name(), map.End);
    if (!early.empty()) {
        err.Add(TerminalText("tlvtool: warning: " + early) + "\n");
        return EndedEarly;
    }
    return settings.Strict && !problems.empty() ? Findings : Success;
}

// The processors this process may run on.
std::uint64_t Processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int count = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return count > 0 ? static_cast<std::uint64_t>(count) : 1;
}

int RunCheck(const CheckArguments& args)
{
    CheckSettings settings{args.Strict, args.Json, args.Quiet};
    if (args.Cells && *args.Cells == "all")
        settings.Listed = AllCells;
    else if (args.Cells && !ParseCount(*args.Cells, settings.Listed))
        return UsageFailure(Name, "--cells needs a whole number of cells from 0, or all");
    std::uint64_t jobs = Processors();
    if (args.Jobs && (!ParseCount(*args.Jobs, jobs) || jobs == 0))
        return UsageFailure(Name, "--jobs needs a whole number of maps to read at once, from 1");
    if (args.Files.empty())
        return UsageFailure(Name, "check takes one FILE or more");
    const std::string twice = WhyStandardInputTwice(args.Files);
    if (!twice.empty())
        return UsageFailure(Name, twice);

    std::vector<MapInput> inputs(args.Files.begin(), args.Files.end());
    std::vector<int> statuses(inputs.size(), Success);
    std::vector<std::optional<CellPosition>> firstCells(inputs.size());
    OrderedOutput output(inputs.size());
    const auto threads = static_cast<std::size_t>(std::min<std::uint64_t>(jobs, inputs.size()));
    std::optional<MemoryGate> gate;
    if (threads > 1)
        gate.emplace(FreeMemory().Bytes / 2);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < inputs.size();) {
            try {
                statuses[i] = CheckOne(inputs[i], settings, gate ? &*gate : nullptr, output, i, firstCells[i]);
            } catch (const std::exception&) {
                // Memory ran out while the report was written: what was
                // written stands, and the file counts as refused.
                statuses[i] = FileRefused;
                try {
                    output.Write(i, stderr, TerminalText("tlvtool: " + OutOfMemory("check", inputs[i].Name())) + "\n");
                } catch (const std::exception&) {
                }
            }
            output.Finish(i);
        }
    };
    {
        std::vector<std::jthread> workers;
        try {
            for (std::size_t t = 0; t < threads; ++t)
                workers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those started check every file.
        }
        if (workers.empty())
            work(); // no thread at all: the files are checked here, in turn
        output.WriteAll();
    }
    // For the person reading the report: the first cell to look at, in the
    // editor (a map from standard input has no name to open).
    if (!settings.Json && !settings.Quiet && ReadOnTerminal(stdout))
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (firstCells[i] && !inputs[i].IsStandardInput()) {
                talvor::WriteText(stdout, EditorCommandLine(inputs[i].Name(), firstCells[i]->first, firstCells[i]->second,
                                                    "problem cell")
                                      + "\n");
                break;
            }
    int status = Success;
    for (const int one : statuses)
        status = WorstStatus(status, one);
    return status;
}

CommandRun Declare(CLI::App& command)
{
    auto args = std::make_shared<CheckArguments>();
    command.add_option("FILE", args->Files);
    command.add_flag("--strict", args->Strict);
    command.add_flag("--json", args->Json);
    command.add_flag("--quiet", args->Quiet);
    command.add_option_function<std::string>("--cells", [args](const std::string& value) { args->Cells = value; });
    command.add_option_function<std::string>("--jobs", [args](const std::string& value) { args->Jobs = value; });
    return [args] { return RunCheck(*args); };
}

const ToolForm Forms[] = {
    {"FILE... [--strict] [--json] [--quiet] [--cells N|all] [--jobs N]", "map..."},
};

const ToolOption Options[] = {
    {"--strict", nullptr, nullptr,
     "exit with status 4 when there is a problem",
     "Exit with status 4 when there is a problem."},
    {"--json", nullptr, nullptr,
     "print one JSON object a line (JSON Lines) for each FILE,\n"
     "with a \"file\" key; a FILE that cannot be read gives an\n"
     "\"error\" record (the keys are listed in tlvtool(1))",
     "Print, instead of text, one JSON object on a line for each *FILE* (JSON\n"
     "Lines), in the order given; standard output holds only such lines,\n"
     "whatever happens. For a map that was read, the keys (which later\n"
     "versions keep) are: **file** (the path as given, or **<stdin>**),\n"
     "**name** (the map name; both escaped as on the terminal), **width**,\n"
     "**height**, **capture_the_flag** (true or false), **textures** (the\n"
     "number of texture names), **walls**, **floor**, **power_ups**,\n"
     "**player_spawns**, **flag_spawns**, **ended_early** (true or false),\n"
     "**cells_read** (the cells the file holds) and **problems**, a list of\n"
     "objects with **rule**, **team** (1 or 2, or null), **count** (cells that\n"
     "break the rule; 0 for something missing), **cells** (the cells listed,\n"
     "as [*X*, *Y*] pairs) and **message** (the problem in words). For a file\n"
     "that cannot be read: **file** and **error**, an object with **message**\n"
     "(what standard error says, without \"tlvtool: \"), **line** and **column**\n"
     "(where in the file a map that does not parse goes wrong, from 1; null\n"
     "for other errors)."},
    {"--quiet", nullptr, nullptr,
     "print the problems only, without the summary lines",
     "Print the problems only, without the summary lines (text only)."},
    {"--cells", "N|all", nullptr,
     "list the first N cells of each rule (default 5), or all",
     "List the first *N* cells of each rule (0 lists none), or every one. The\n"
     "default is 5."},
    {"--jobs", "N", nullptr,
     "read N maps at once (default: one for each processor)",
     "Read up to *N* maps at once. The default is the number of processors\n"
     "the process may run on."},
};

const char* const Summary =
    "Read each FILE (\"-\": standard input) and print a summary line, then\n"
    "the problems a level designer should fix, compiler style: a line\n"
    "\"FILE:X,Y: RULE: message\" for each cell listed, \"FILE: RULE: message\"\n"
    "for the map. The rules: a texture count below 0, cells that stop\n"
    "standing one a line (a line lacking a field or holding one too many),\n"
    "a texture index outside the texture list (other than 0 when the list\n"
    "is empty), a power-up kind outside 0 to 17, flag spawns on a map that\n"
    "is not capture-the-flag, a capture-the-flag map without a flag spawn\n"
    "or a player spawn for a team, no player spawn.\n"
    "Maps are read at once, reported in the order given; the exit status is\n"
    "the worst of theirs, in the order 2, 3, 4, 0. On a terminal a last line\n"
    "gives the editor command that opens the first cell listed.";

} // namespace

const ToolCommand CheckCommand = {Name, Forms, Summary, Options, "", Declare};

} // namespace talvor
