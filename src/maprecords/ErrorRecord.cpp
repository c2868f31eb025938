/*
 * Builds the JSON record of an error and writes records as lines. dump() without an indent escapes
 * line feeds inside strings, so each record stays on one line.
 */
#include "maprecords/ErrorRecord.h"

#include "maprecords/TerminalText.h"

namespace talvor {

std::string JsonLine(const nlohmann::ordered_json& record)
{
    return record.dump() + "\n";
}

nlohmann::ordered_json JsonErrorRecord(const std::string* file, const std::string& message, const MapFileError* parse)
{
    nlohmann::ordered_json record;
    record["file"] = file ? nlohmann::ordered_json(TerminalText(*file)) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json& error = record["error"];
    error["message"] = TerminalText(message);
    // Line and column are null together when there is no parse error or its line is 0.
    const bool located = parse && parse->Line > 0;
    error["line"] = located ? nlohmann::ordered_json(parse->Line) : nlohmann::ordered_json(nullptr);
    error["column"] = located ? nlohmann::ordered_json(parse->Column) : nlohmann::ordered_json(nullptr);
    return record;
}

} // namespace talvor
