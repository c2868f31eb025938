#pragma once

// What diff prints, as lines for a reader or as JSON Lines for a script
// (the records maprecords makes), as the comparison finds it.

#include "mapcompare/CellWords.h"
#include "DiffRun.h"
#include "maprecords/LineOutput.h"
#include "mapcompare/MapComparison.h"
#include "mapcompare/MapDiff.h"
#include "mapfile/MapHeader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

class DiffOutput : public MapComparisonListener {
public:
    DiffOutput(DiffFormat format, std::string oldName, std::string newName);
    DiffOutput(const DiffOutput&) = delete;
    DiffOutput& operator=(const DiffOutput&) = delete;

    // What differs before the cells, and the offset when the maps are
    // compared through one; the headers must outlive the output.
    void Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                 const DiffAlignment* alignment) override;
    // A line for the reader (not in JSON).
    void Note(const std::string& text);
    // A cell that differs, at X,Y of NEW.
    void Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now) override;
    void Counts(const DiffCounts& counts);
    // A map that could not be read (`file`, when it is known which), after
    // what was printed before it.
    void Refusal(const std::string* file, const std::string& message, const MapFileError* parse);
    void Flush() { Out.Flush(); }

private:
    DiffFormat Format;
    std::string OldName, NewName;
    LineOutput Out;
    std::optional<TextureNames> OldNames, NewNames;
    CellChanges Changes;
};

} // namespace talvor
