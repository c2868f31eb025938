#pragma once

// What diff prints, as lines for a reader or as JSON Lines for a script.

#include "mapcompare/CellWords.h"
#include "DiffRun.h"
#include "LineOutput.h"
#include "mapcompare/MapDiff.h"
#include "mapfile/MapHeader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

struct DiffCounts {
    std::size_t Header = 0;
    std::size_t Textures = 0;
    bool Compared = false;      // the cells were compared
    std::uint64_t Changed = 0;  // cells that differ
    std::uint64_t Listed = 0;   // of those, the ones printed
    std::uint64_t Cells = 0;    // cells compared
    std::uint64_t OnlyOld = 0;  // through an offset: cells only one map holds
    std::uint64_t OnlyNew = 0;
    bool Aligned = false;       // compared through an offset
};

// Where OLD lies in NEW, for maps compared through an offset.
struct DiffAlignment {
    std::optional<CellOffset> Offset; // nothing: it cannot be told
    std::string Anchors;              // the anchors of one resize that give it; empty when none does
    bool Given = false;               // by --offset, not found in the cells
};

class DiffOutput {
public:
    DiffOutput(DiffFormat format, std::string oldName, std::string newName);
    DiffOutput(const DiffOutput&) = delete;
    DiffOutput& operator=(const DiffOutput&) = delete;

    // What differs before the cells, and the offset when the maps are
    // compared through one; the headers must outlive the output.
    void Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                 const DiffAlignment* alignment = nullptr);
    // A line for the reader (not in JSON).
    void Note(const std::string& text);
    // A cell that differs, at X,Y of NEW.
    void Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now);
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
