/*
 * Turns the comparison of two maps into a list of JSON records: one for the header, one for each
 * changed texture, one for each differing cell, then the counts. DiffFileRecords opens both maps
 * and gives CompareMapStreams a DiffRecordCollector, whose methods append to Records as the
 * results arrive. Headers has to come before Cell, because it sets the name lists that Cell looks
 * values up in. A MapFileError ends the list with an error record instead of the counts.
 */
#include "maprecords/DiffRecords.h"

#include "maprecords/ErrorRecord.h"
#include "maprecords/TerminalText.h"
#include "mapdata/PowerUps.h"
#include "mapfile/MapCellStream.h"

#include <utility>

namespace talvor {

namespace {

using Json = nlohmann::ordered_json;

Json OptionalText(const std::optional<std::string_view>& text)
{
    return text ? Json(TerminalText(*text)) : Json(nullptr);
}

// The name a value stands for: a texture's in its map's list, a power-up
// kind's; null for a value without one.
Json ValueName(const CellField& field, std::int32_t value, const TextureNames& names)
{
    if (field.Kind == FieldKind::Texture)
        return OptionalText(names.At(value));
    // Any kind but Texture is looked up as a power-up, so callers pass only Texture and Number
    // fields.
    const std::string_view name = PowerUpName(value);
    return name.empty() ? Json(nullptr) : Json(std::string(name));
}

Json OldNew(Json old, Json now)
{
    Json pair;
    pair["old"] = std::move(old);
    pair["new"] = std::move(now);
    return pair;
}

Json SizeOf(const MapHeader& header)
{
    Json size;
    size["width"] = header.Width;
    size["height"] = header.Height;
    return size;
}

Json OffsetJson(const DiffAlignment& alignment)
{
    // Null here means that an alignment was tried but gave no offset; without an alignment at all,
    // DiffHeaderRecords leaves out the "offset" key.
    if (!alignment.Offset)
        return nullptr;
    Json offset;
    offset["x"] = alignment.Offset->Dx;
    offset["y"] = alignment.Offset->Dy;
    // A given offset was not found through anchors, so their number is null then, as it is when
    // there are none.
    offset["anchors"] = alignment.Anchors.empty() || alignment.Given ? Json(nullptr) : Json(alignment.Anchors);
    offset["given"] = alignment.Given;
    return offset;
}

} // namespace

std::vector<Json> DiffHeaderRecords(const std::string& oldName, const std::string& newName, const MapHeader& old,
                                    const MapHeader& now, const HeaderDiff& diff, const DiffAlignment* alignment)
{
    std::vector<Json> records;
    // This reference points into `records`, and the push_back calls below can move its elements,
    // so the header record must be complete before the texture loop.
    Json& record = records.emplace_back();
    record["old_file"] = TerminalText(oldName);
    record["new_file"] = TerminalText(newName);
    // Name, size and flag appear only when they differ; a missing key means no change.
    if (diff.Name)
        record["name"] = OldNew(TerminalText(old.Name), TerminalText(now.Name));
    if (diff.Size)
        record["size"] = OldNew(SizeOf(old), SizeOf(now));
    if (diff.CaptureTheFlag)
        record["capture_the_flag"] = OldNew(old.CaptureTheFlag, now.CaptureTheFlag);
    if (alignment)
        record["offset"] = OffsetJson(*alignment);
    for (const TextureChange& change : diff.Textures) {
        Json texture;
        texture["texture"] = change.Index;
        // A texture that one of the lists does not have is null on that side.
        texture["old"] = OptionalText(change.Old);
        texture["new"] = OptionalText(change.New);
        records.push_back(std::move(texture));
    }
    return records;
}

// Only the first `count` entries of `changes` are read; the collector reuses its array, so later
// ones can be left from an earlier cell.
Json DiffCellRecord(std::int32_t x, std::int32_t y, const CellChanges& changes, std::size_t count,
                    const TextureNames& oldNames, const TextureNames& newNames)
{
    Json record;
    record["x"] = x;
    record["y"] = y;
    Json& fields = record["fields"];
    for (std::size_t i = 0; i < count; ++i) {
        const CellField& field = *changes[i].Field;
        Json& value = fields[field.Name];
        value = OldNew(ShownValue(field, changes[i].Old), ShownValue(field, changes[i].New));
        if (field.Kind == FieldKind::Texture || field.Kind == FieldKind::Number) {
            // Each value is looked up in its own map's list, as the same texture number can stand
            // for different names in the two maps.
            value["old_name"] = ValueName(field, changes[i].Old, oldNames);
            value["new_name"] = ValueName(field, changes[i].New, newNames);
        }
    }
    return record;
}

Json DiffCountsRecord(const DiffCounts& counts)
{
    Json record;
    Json& all = record["counts"];
    all["header"] = counts.Header;
    all["textures"] = counts.Textures;
    // When the cells were not compared these counts are null, so that a reader does not take 0 for
    // "no difference".
    all["cells_changed"] = counts.Compared ? Json(counts.Changed) : Json(nullptr);
    all["cells_listed"] = counts.Listed;
    all["cells_compared"] = counts.Cells;
    all["cells_only_old"] = counts.Compared ? Json(counts.OnlyOld) : Json(nullptr);
    all["cells_only_new"] = counts.Compared ? Json(counts.OnlyNew) : Json(nullptr);
    return record;
}

// Tells which map an error is about by comparing its path, and returns a pointer to the caller's
// own name string, or null when neither fits. If both paths are equal, the old map is named.
const std::string* RefusedMap(const std::exception& error, const std::string& oldPath, const std::string& newPath,
                              const std::string& oldName, const std::string& newName)
{
    const auto* refusal = dynamic_cast<const MapFileError*>(&error);
    if (!refusal || refusal->Path.empty())
        return nullptr;
    if (refusal->Path == oldPath)
        return &oldName;
    return refusal->Path == newPath ? &newName : nullptr;
}

DiffRecordCollector::DiffRecordCollector(std::string oldName, std::string newName)
    : OldName(std::move(oldName)), NewName(std::move(newName))
{
}

void DiffRecordCollector::Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                                  const DiffAlignment* alignment)
{
    // Cell dereferences both of these without a check.
    OldNames.emplace(old.Textures);
    NewNames.emplace(now.Textures);
    for (Json& record : DiffHeaderRecords(OldName, NewName, old, now, diff, alignment))
        Records.push_back(std::move(record));
}

void DiffRecordCollector::Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now)
{
    const std::size_t count = ChangedFields(old, now, Changes);
    Records.push_back(DiffCellRecord(x, y, Changes, count, *OldNames, *NewNames));
}

void DiffRecordCollector::Counts(const DiffCounts& counts)
{
    Records.push_back(DiffCountsRecord(counts));
}

void DiffRecordCollector::Refusal(const std::string* file, const std::string& message, const MapFileError* parse)
{
    Records.push_back(JsonErrorRecord(file, message, parse));
}

std::vector<Json> DiffFileRecords(const std::string& oldPath, const std::string& newPath,
                                  const MapComparisonOptions& options)
{
    DiffRecordCollector collector(oldPath, newPath);
    try {
        // The old map is opened first, so if neither can be opened only the old one is reported.
        MapCellStream old(oldPath);
        MapCellStream now(newPath);
        collector.Counts(CompareMapStreams(old, now, options, collector));
    } catch (const MapFileError& error) {
        // Records collected before the error stay in front of this one. Exceptions of other types
        // pass to the caller.
        collector.Refusal(RefusedMap(error, oldPath, newPath, oldPath, newPath), error.what(), &error);
    }
    // A member of a local object is not moved implicitly; without std::move the whole list would
    // be copied.
    return std::move(collector.Records);
}

} // namespace talvor
