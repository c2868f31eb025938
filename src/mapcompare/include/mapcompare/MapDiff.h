#pragma once

#include "mapfile/CellFields.h"
#include "mapcompare/CellWords.h"
#include "mapfile/MapHeader.h"
#include "mapdata/TTile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// One stored field of a cell that two maps hold differently, with the
// values as the files hold them (a team as 0 or 1).
struct FieldChange {
    const CellField* Field = nullptr; // its entry in StoredCellFields
    std::int32_t Old = 0;
    std::int32_t New = 0;
};
using CellChanges = std::array<FieldChange, StoredFieldCount>;

// The fields the file stores in which `a` and `b` differ, in the order of a
// wall line then a floor line; returns how many it put in `out`. A cell
// that changed kind lists the fields of both kinds that differ (the reader
// gives the fields of the other kind as 0).
std::size_t ChangedFields(const TTile& a, const TTile& b, CellChanges& out);

// A field's value as a diff gives it in numbers: the file's, but a team as
// 1 or 2.
std::int32_t ShownValue(const CellField& field, std::int32_t value);

// "x,y: Field old -> new, Field old -> new", each value in words
// (FieldValueText): OLD's texture positions named from OLD's list, NEW's
// from NEW's. Not escaped for the terminal.
std::string CellChangeLine(std::int32_t x, std::int32_t y, const CellChanges& changes, std::size_t count,
                           const TextureNames& oldNames, const TextureNames& newNames);

// A position of the texture list that differs: added (no Old), removed (no
// New) or renamed. Views into the headers compared.
struct TextureChange {
    std::size_t Index = 0;
    std::optional<std::string_view> Old;
    std::optional<std::string_view> New;
};

// What differs before the cells.
struct HeaderDiff {
    bool Name = false;
    bool Size = false;
    bool CaptureTheFlag = false;
    std::vector<TextureChange> Textures;

    std::size_t HeaderCount() const { return std::size_t{Name} + std::size_t{Size} + std::size_t{CaptureTheFlag}; }
};
HeaderDiff CompareHeaders(const MapHeader& a, const MapHeader& b);

// The same as lines, unescaped: the name, the size, capture-the-flag, then
// the texture list by position (added, removed, renamed).
std::vector<std::string> HeaderChangeLines(const MapHeader& a, const MapHeader& b, const HeaderDiff& diff);

} // namespace talvor
