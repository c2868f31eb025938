/*
 * Turns what the comparison reports into lines, either text for Text and Git or one JSON record a
 * line. Headers must come first, as it builds the texture name lists that Cell reads; Counts
 * follows the cells. Refusal may come at any point, even before Headers, since it uses neither
 * list.
 */
#include "DiffOutput.h"
#include "ToolSupport.h"

#include "maprecords/DiffRecords.h"
#include "maprecords/ErrorRecord.h"
#include "maprecords/TerminalText.h"

#include <utility>

namespace talvor {

namespace {

std::string OffsetLine(const DiffAlignment& alignment)
{
    if (!alignment.Offset)
        return "Offset: cannot tell where the resize put the old map";
    // A given offset wins over any anchor; an empty anchor text means that no single resize
    // explains the offset.
    const std::string how = alignment.Given   ? std::string("given")
        : alignment.Anchors.empty()           ? std::string("found in the cells; no one resize's anchor gives it")
                                              : "anchor " + alignment.Anchors;
    return "Offset: " + OffsetText(*alignment.Offset) + " (" + how + ")";
}

} // namespace

DiffOutput::DiffOutput(DiffFormat format, std::string oldName, std::string newName)
    : Format(format), OldName(std::move(oldName)), NewName(std::move(newName)), Out(WriteToStandardOutput)
{
}

void DiffOutput::Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                         const DiffAlignment* alignment)
{
    // Filled even when no header differs, because Cell dereferences both lists unchecked.
    OldNames.emplace(old.Textures);
    NewNames.emplace(now.Textures);
    if (Format != DiffFormat::Json) {
        for (const std::string& line : HeaderChangeLines(old, now, diff))
            Out.Line(TerminalText(line));
        if (alignment)
            Out.Line(OffsetLine(*alignment));
        return;
    }
    for (const nlohmann::ordered_json& record : DiffHeaderRecords(OldName, NewName, old, now, diff, alignment))
        Out.Line(record.dump());
}

void DiffOutput::Note(const std::string& text)
{
    // Dropped in JSON, where a bare line would not be a record.
    if (Format != DiffFormat::Json)
        Out.Line(TerminalText(text));
}

void DiffOutput::Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now)
{
    // Changes is a member reused for each cell; only its first `count` entries belong to this one.
    const std::size_t count = ChangedFields(old, now, Changes);
    if (Format != DiffFormat::Json) {
        Out.Line(TerminalText(CellChangeLine(x, y, Changes, count, *OldNames, *NewNames)));
        return;
    }
    Out.Line(DiffCellRecord(x, y, Changes, count, *OldNames, *NewNames).dump());
}

void DiffOutput::Counts(const DiffCounts& counts)
{
    if (Format != DiffFormat::Json) {
        Out.Line("Header changes: " + std::to_string(counts.Header));
        Out.Line("Texture changes: " + std::to_string(counts.Textures));
        // With 50 changes in 1000 cells and a limit of 10 this reads "Changed cells: 50 of 1000
        // (the first 10 listed)".
        Out.Line(counts.Compared ? "Changed cells: " + std::to_string(counts.Changed) + " of "
                                       + std::to_string(counts.Cells)
                                       + (counts.Listed < counts.Changed
                                              ? " (the first " + std::to_string(counts.Listed) + " listed)"
                                              : std::string())
                                 : std::string("Changed cells: not compared, the sizes differ"));
        // Maps compared without an offset get no such lines.
        if (counts.Aligned && counts.Compared) {
            Out.Line("Cells only in OLD: " + std::to_string(counts.OnlyOld));
            Out.Line("Cells only in NEW: " + std::to_string(counts.OnlyNew));
        }
        return;
    }
    Out.Line(DiffCountsRecord(counts).dump());
}

void DiffOutput::Refusal(const std::string* file, const std::string& message, const MapFileError* parse)
{
    // Text prints nothing here, as RunDiff passes the same message to Fail.
    switch (Format) {
    case DiffFormat::Text:
        break;
    case DiffFormat::Git:
        Out.Line(TerminalText((file ? *file + ": " : std::string()) + "not shown as a map: " + message));
        break;
    case DiffFormat::Json:
        Out.Line(JsonErrorRecord(file, message, parse).dump());
        break;
    }
    // Flushed for Text too, so that the lines already made come out before that message.
    Out.Flush();
}

} // namespace talvor
