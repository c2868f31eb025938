#include "DiffOutput.h"

#include "mapdata/PowerUps.h"
#include "TerminalText.h"
#include "ToolJson.h"

#include <nlohmann/json.hpp>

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

std::string OffsetLine(const DiffAlignment& alignment)
{
    if (!alignment.Offset)
        return "Offset: cannot tell where the resize put the old map";
    const std::string how = alignment.Given   ? std::string("given")
        : alignment.Anchors.empty()           ? std::string("found in the cells; no one resize's anchor gives it")
                                              : "anchor " + alignment.Anchors;
    return "Offset: " + OffsetText(*alignment.Offset) + " (" + how + ")";
}

Json OffsetJson(const DiffAlignment& alignment)
{
    if (!alignment.Offset)
        return nullptr;
    Json offset;
    offset["x"] = alignment.Offset->Dx;
    offset["y"] = alignment.Offset->Dy;
    offset["anchors"] = alignment.Anchors.empty() || alignment.Given ? Json(nullptr) : Json(alignment.Anchors);
    offset["given"] = alignment.Given;
    return offset;
}

} // namespace

DiffOutput::DiffOutput(DiffFormat format, std::string oldName, std::string newName)
    : Format(format), OldName(std::move(oldName)), NewName(std::move(newName))
{
}

void DiffOutput::Headers(const MapHeader& old, const MapHeader& now, const HeaderDiff& diff,
                         const DiffAlignment* alignment)
{
    OldNames.emplace(old.Textures);
    NewNames.emplace(now.Textures);
    if (Format != DiffFormat::Json) {
        for (const std::string& line : HeaderChangeLines(old, now, diff))
            Out.Line(TerminalText(line));
        if (alignment)
            Out.Line(OffsetLine(*alignment));
        return;
    }
    Json record;
    record["old_file"] = TerminalText(OldName);
    record["new_file"] = TerminalText(NewName);
    if (diff.Name)
        record["name"] = OldNew(TerminalText(old.Name), TerminalText(now.Name));
    if (diff.Size)
        record["size"] = OldNew(SizeOf(old), SizeOf(now));
    if (diff.CaptureTheFlag)
        record["capture_the_flag"] = OldNew(old.CaptureTheFlag, now.CaptureTheFlag);
    if (alignment)
        record["offset"] = OffsetJson(*alignment);
    Out.Line(record.dump());
    for (const TextureChange& change : diff.Textures) {
        Json texture;
        texture["texture"] = change.Index;
        texture["old"] = OptionalText(change.Old);
        texture["new"] = OptionalText(change.New);
        Out.Line(texture.dump());
    }
}

void DiffOutput::Note(const std::string& text)
{
    if (Format != DiffFormat::Json)
        Out.Line(TerminalText(text));
}

void DiffOutput::Cell(std::int32_t x, std::int32_t y, const TTile& old, const TTile& now)
{
    const std::size_t count = ChangedFields(old, now, Changes);
    if (Format != DiffFormat::Json) {
        Out.Line(TerminalText(CellChangeLine(x, y, Changes, count, *OldNames, *NewNames)));
        return;
    }
    Json record;
    record["x"] = x;
    record["y"] = y;
    Json& fields = record["fields"];
    for (std::size_t i = 0; i < count; ++i) {
        const CellField& field = *Changes[i].Field;
        Json& value = fields[field.Name];
        value = OldNew(ShownValue(field, Changes[i].Old), ShownValue(field, Changes[i].New));
        if (field.Kind == FieldKind::Texture || field.Kind == FieldKind::Number) {
            value["old_name"] = ValueName(field, Changes[i].Old, *OldNames);
            value["new_name"] = ValueName(field, Changes[i].New, *NewNames);
        }
    }
    Out.Line(record.dump());
}

void DiffOutput::Counts(const DiffCounts& counts)
{
    if (Format != DiffFormat::Json) {
        Out.Line("Header changes: " + std::to_string(counts.Header));
        Out.Line("Texture changes: " + std::to_string(counts.Textures));
        Out.Line(counts.Compared ? "Changed cells: " + std::to_string(counts.Changed) + " of "
                                       + std::to_string(counts.Cells)
                                       + (counts.Listed < counts.Changed
                                              ? " (the first " + std::to_string(counts.Listed) + " listed)"
                                              : std::string())
                                 : std::string("Changed cells: not compared, the sizes differ"));
        if (counts.Aligned && counts.Compared) {
            Out.Line("Cells only in OLD: " + std::to_string(counts.OnlyOld));
            Out.Line("Cells only in NEW: " + std::to_string(counts.OnlyNew));
        }
        return;
    }
    Json record;
    Json& all = record["counts"];
    all["header"] = counts.Header;
    all["textures"] = counts.Textures;
    all["cells_changed"] = counts.Compared ? Json(counts.Changed) : Json(nullptr);
    all["cells_listed"] = counts.Listed;
    all["cells_compared"] = counts.Cells;
    all["cells_only_old"] = counts.Compared ? Json(counts.OnlyOld) : Json(nullptr);
    all["cells_only_new"] = counts.Compared ? Json(counts.OnlyNew) : Json(nullptr);
    Out.Line(record.dump());
}

void DiffOutput::Refusal(const std::string* file, const std::string& message, const MapFileError* parse)
{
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
    Out.Flush();
}

} // namespace talvor
