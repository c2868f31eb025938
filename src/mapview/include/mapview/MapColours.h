#pragma once

#include "mapdata/TTile.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace talvor {

struct Rgb {
    std::uint8_t Red, Green, Blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The eleven kinds of cell the view tells apart, in the order their rules
// are tried: the first that applies wins.
enum class CellKind { Indestructible, Invisible, Wall, PowerUp, Spawn, Ice, Lava, Turret, Burst, Flag, Floor };
inline constexpr std::size_t CellKindCount = 11;

// The one colour table: the view's squares, the swatches of its legend and
// `tlvtool render` all take their colours from here, by kind.
inline constexpr std::array<Rgb, CellKindCount> KindColours = {{
    {128, 128, 128}, // Indestructible: gray
    {255, 255, 255}, // Invisible: white, so it looks like the background
    {192, 192, 192}, // Wall: silver
    {192, 220, 192}, // PowerUp: money green
    {0, 0, 255},     // Spawn: blue
    {0, 255, 255},   // Ice: aqua
    {255, 0, 0},     // Lava: red
    {0, 255, 0},     // Turret: lime
    {166, 202, 240}, // Burst: sky blue
    {255, 255, 0},   // Flag: yellow
    {0, 0, 0},       // Floor: black
}};

constexpr Rgb ColourOfKind(CellKind kind) { return KindColours[static_cast<std::size_t>(kind)]; }

// The view's background, which the one-pixel lines between squares show.
inline constexpr Rgb BackgroundColour {255, 255, 255};
// The selected cell's outline has the colour of a flag cell.
inline constexpr Rgb SelectionColour = ColourOfKind(CellKind::Flag);

// The kind of a cell: walls by indestructible, invisible, plain; floor by
// power-up, spawn, ice, lava, turret, burst arrow, flag, else plain floor.
// Team, power-up kind and textures do not change it.
constexpr CellKind KindOf(const TTile& t)
{
    if (t.Wall) {
        if (t.Indes) return CellKind::Indestructible;
        if (t.Invis) return CellKind::Invisible;
        return CellKind::Wall;
    }
    if (t.Power) return CellKind::PowerUp;
    if (t.Spawn) return CellKind::Spawn;
    if (t.Ice) return CellKind::Ice;
    if (t.Lava) return CellKind::Lava;
    if (t.Turret) return CellKind::Turret;
    if (t.Burst) return CellKind::Burst;
    if (t.Flag) return CellKind::Flag;
    return CellKind::Floor;
}

constexpr Rgb ColourOf(const TTile& t) { return ColourOfKind(KindOf(t)); }

} // namespace talvor
