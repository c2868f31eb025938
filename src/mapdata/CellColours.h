#pragma once

#include "TTile.h"

#include <cstdint>

namespace talvor {

// The colours in which a map is drawn: one per cell, by the first rule that
// applies, and the same colours in the legend. The view and `tlvtool render`
// both use these.
struct Rgb {
    std::uint8_t Red, Green, Blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace CellColour {
inline constexpr Rgb Indestructible {128, 128, 128}; // gray
inline constexpr Rgb Invisible {255, 255, 255};      // white, like the background
inline constexpr Rgb Wall {192, 192, 192};           // silver
inline constexpr Rgb PowerUp {192, 220, 192};        // money green
inline constexpr Rgb Spawn {0, 0, 255};              // blue
inline constexpr Rgb Ice {0, 255, 255};              // aqua
inline constexpr Rgb Lava {255, 0, 0};               // red
inline constexpr Rgb Turret {0, 255, 0};             // lime
inline constexpr Rgb Burst {166, 202, 240};          // sky blue
inline constexpr Rgb Flag {255, 255, 0};             // yellow
inline constexpr Rgb Floor {0, 0, 0};                // black
inline constexpr Rgb Background {255, 255, 255};
inline constexpr Rgb Selection {255, 255, 0};        // the outline of the selected cell
} // namespace CellColour

// The colour of a cell: walls by indestructible, invisible, plain; floor by
// power-up, spawn, ice, lava, turret, burst arrow, flag, else plain floor.
// Team, power-up kind and textures do not change it.
constexpr Rgb ColourOf(const TTile& t)
{
    if (t.Wall) {
        if (t.Indes) return CellColour::Indestructible;
        if (t.Invis) return CellColour::Invisible;
        return CellColour::Wall;
    }
    if (t.Power) return CellColour::PowerUp;
    if (t.Spawn) return CellColour::Spawn;
    if (t.Ice) return CellColour::Ice;
    if (t.Lava) return CellColour::Lava;
    if (t.Turret) return CellColour::Turret;
    if (t.Burst) return CellColour::Burst;
    if (t.Flag) return CellColour::Flag;
    return CellColour::Floor;
}

// View geometry: cells of 32 x 32 pixels at a pitch of 33, so one white
// pixel line separates neighbours; the selection outline is 5 pixels wide.
inline constexpr int CellPitch = 33;
inline constexpr int CellSize = 32;
inline constexpr int SelectionPenWidth = 5;

} // namespace talvor
