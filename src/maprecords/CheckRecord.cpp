/*
 * Builds the JSON record of one map's check, either as a whole value (CheckRecord) or as text
 * handed on in blocks (WriteCheckRecord). Both take the leading members from CheckHeadRecord and
 * those of a problem from ProblemRecord, so a member added there reaches both forms. The streamed
 * form leaves the two long lists empty in the values, and WriteObject fills them in as text
 * through one shared Pieces buffer. ordered_json keeps members in the order they were added, so
 * the order of the assignments is the order in the output.
 */
#include "maprecords/CheckRecord.h"

#include "maprecords/TerminalText.h"

#include <charconv>

namespace talvor {

namespace {

using Json = nlohmann::ordered_json;

// The keys under which the long lists stand, which the writer streams.
const char* const ProblemsKey = "problems";
const char* const CellsKey = "cells";

Json CellRecord(const CellPosition& cell)
{
    return Json::array({cell.first, cell.second});
}

// CellRecord(cell).dump(), written straight on: a list can hold every cell
// of a large map.
void AppendCellRecord(std::string& out, const CellPosition& cell)
{
    char text[16];
    out += '[';
    // to_chars writes no terminating null; the pointer it returns marks the end of the digits. The
    // cell (3, 14) gives [3,14].
    out.append(text, std::to_chars(text, text + sizeof text, cell.first).ptr);
    out += ',';
    out.append(text, std::to_chars(text, text + sizeof text, cell.second).ptr);
    out += ']';
}

// Text for `write`, handed on in blocks.
class Pieces {
public:
    explicit Pieces(const std::function<void(const std::string&)>& write) : Write(write) {}
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;

    std::string& Text() { return Held; }
    void Flush(bool last = false)
    {
        // Text is handed on once 64 KiB are held, so a block can run somewhat over that. `last`
        // hands on a shorter remainder, but not an empty string.
        if (Held.size() >= (std::size_t{1} << 16) || (last && !Held.empty())) {
            Write(Held);
            Held.clear();
        }
    }

private:
    // Held by reference, so the function must outlive this object.
    const std::function<void(const std::string&)>& Write;
    std::string Held;
};

// `record` as dump() writes it, but for the list under `key`, which the
// record holds empty: `elements` writes what stands between its brackets.
template <typename Elements> void WriteObject(const Json& record, const char* key, Pieces& out, Elements&& elements)
{
    out.Text() += '{';
    bool first = true;
    for (const auto& item : record.items()) {
        if (!first)
            out.Text() += ',';
        first = false;
        out.Text() += Json(item.key()).dump();
        out.Text() += ':';
        // The elements go into the same buffer as the rest, so `elements` may flush while this
        // object is still half written.
        if (item.key() == key) {
            out.Text() += '[';
            elements();
            out.Text() += ']';
        } else {
            out.Text() += item.value().dump();
        }
    }
    out.Text() += '}';
}

} // namespace

MapSummary SummaryOf(const MapHeader& header, const CellsEnd& end)
{
    return {header.Name, header.Width, header.Height, header.CaptureTheFlag, header.Textures.size(), end};
}

Json CheckHeadRecord(const std::string& file, const MapSummary& map, const MapStatistics& stats)
{
    Json head;
    head["file"] = TerminalText(file);
    head["name"] = TerminalText(map.Name);
    head["width"] = map.Width;
    head["height"] = map.Height;
    head["capture_the_flag"] = map.CaptureTheFlag;
    head["textures"] = map.Textures;
    head["walls"] = stats.Walls;
    head["floor"] = stats.Floor;
    head["power_ups"] = stats.PowerUps;
    head["player_spawns"] = stats.PlayerSpawns;
    head["flag_spawns"] = stats.FlagSpawns;
    head["ended_early"] = map.End.EarlyEnd;
    // CellsRead counts only after an early end; otherwise the number is the map's full cell count.
    head["cells_read"] = map.End.EarlyEnd ? map.End.CellsRead : map.End.CellCount;
    return head;
}

Json ProblemRecord(const MapProblem& problem, bool withCells)
{
    Json record;
    record["rule"] = problem.Rule;
    // Team 0 is written as null, not as 0.
    record["team"] = problem.Team ? Json(problem.Team) : Json(nullptr);
    record["count"] = problem.Count;
    // ordered_json stores its members in a vector, so adding a key can move them: `cells` must not
    // be used once "message" is added below.
    Json& cells = record[CellsKey] = Json::array();
    if (withCells)
        for (const CellPosition& cell : problem.FirstCells)
            cells.push_back(CellRecord(cell));
    record["message"] = TerminalText(problem.Message);
    return record;
}

Json CheckRecord(const std::string& file, const MapSummary& map, const MapStatistics& stats,
                 const std::vector<MapProblem>& problems)
{
    Json record = CheckHeadRecord(file, map, stats);
    Json& list = record[ProblemsKey] = Json::array();
    for (const MapProblem& problem : problems)
        list.push_back(ProblemRecord(problem));
    return record;
}

// Gives the same text as CheckRecord(...).dump() with a line feed after it, but without a JSON
// value for every cell.
void WriteCheckRecord(const std::string& file, const MapSummary& map, const MapStatistics& stats,
                      const std::vector<MapProblem>& problems, const std::function<void(const std::string&)>& write)
{
    Pieces out(write);
    Json head = CheckHeadRecord(file, map, stats);
    head[ProblemsKey] = Json::array();
    WriteObject(head, ProblemsKey, out, [&] {
        for (std::size_t i = 0; i < problems.size(); ++i) {
            if (i)
                out.Text() += ',';
            const MapProblem& problem = problems[i];
            WriteObject(ProblemRecord(problem, false), CellsKey, out, [&] {
                for (std::size_t k = 0; k < problem.FirstCells.size(); ++k) {
                    if (k)
                        out.Text() += ',';
                    AppendCellRecord(out.Text(), problem.FirstCells[k]);
                    // Flushing after each cell, not after each problem, keeps one long list from
                    // piling up in memory.
                    out.Flush();
                }
            });
        }
    });
    out.Text() += '\n';
    // Pieces writes nothing when destroyed, so without this call the text since the last full
    // block would be lost.
    out.Flush(true);
}

} // namespace talvor
