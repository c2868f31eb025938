#pragma once

// The records `diff --json` gives, in their order: one for the headers
// (with the offset for maps compared through one), one for each texture
// position that differs, one for each changed cell, the counts; a map that
// cannot be read ends them with the error record.

#include "mapcompare/CellWords.h"
#include "mapcompare/MapComparison.h"
#include "mapcompare/MapDiff.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/MapHeader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

// The headers' record, {"old_file", "new_file"} and for what differs
// "name", "size", "capture_the_flag" and "offset", then a record for each
// texture position that differs, {"texture", "old", "new"}.
std::vector<nlohmann::ordered_json> DiffHeaderRecords(const std::string& oldName, const std::string& newName,
                                                      const MapHeader& old, const MapHeader& now,
                                                      const HeaderDiff& diff, const DiffAlignment* alignment);

// A changed cell: {"x", "y", "fields"}, the fields as ChangedFields gives
// them, texture positions named from each map's list.
nlohmann::ordered_json DiffCellRecord(std::int32_t x, std::int32_t y, const CellChanges& changes, std::size_t count,
                                      const TextureNames& oldNames, const TextureNames& newNames);

// {"counts": {...}}.
nlohmann::ordered_json DiffCountsRecord(const DiffCounts& counts);

// Which of the two maps a refusal names, as the records name it (`oldName`
// for the map whose stream was opened as `oldPath`); nothing when that is
// not known (memory ran short).
const std::string* RefusedMap(const std::exception& error, const std::string& oldPath, const std::string& newPath,
                              const std::string& oldName, const std::string& newName);

// Hears a comparison and keeps its records, as diff --json prints them.
class DiffRecordCollector : public MapComparisonListener {
public:
    DiffRecordCollector(std::string oldName, std::string newName);

    void Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                 const DiffAlignment* alignment) override;
    void Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now) override;
    // The last record: the counts, or the map that could not be read.
    void Counts(const DiffCounts& counts);
    void Refusal(const std::string* file, const std::string& message, const MapFileError* parse);

    std::vector<nlohmann::ordered_json> Records;

private:
    std::string OldName, NewName;
    std::optional<TextureNames> OldNames, NewNames;
    CellChanges Changes;
};

// Compares the maps at `oldPath` and `newPath` as `tlvtool diff --json OLD
// NEW` does and returns its records, which name the maps by their paths. A
// map that cannot be read ends them with its error record; what else the
// comparison throws (memory that ran short) is thrown.
std::vector<nlohmann::ordered_json> DiffFileRecords(const std::string& oldPath, const std::string& newPath,
                                                    const MapComparisonOptions& options = {});

} // namespace talvor
