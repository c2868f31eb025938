#pragma once

// The colours a map is drawn in, written out as the numbers they must be.
// The view's pixels, the legend's swatches and the images `tlvtool render`
// makes are each compared with this table, never with the program's own
// colour table, so a colour changed there shows up here.

#include "mapdata/TTile.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvor::test {

struct ExpectedKind {
    std::string Legend; // the legend's label
    std::string Swatch; // the legend's paint box
    TTile Tile;         // a cell of this kind that a map file keeps as it is
    std::uint8_t Red, Green, Blue;
};

// All eleven kinds. Each cell also has a field of a kind that comes later in
// the order of the rules, so it shows which rule wins.
inline const std::vector<ExpectedKind>& ExpectedKinds()
{
    auto tile = [](auto change) {
        TTile t;
        change(t);
        return t;
    };
    static const std::vector<ExpectedKind> kinds = {
        {"Wall:", "WallPaint", tile([](TTile& t) { t.Wall = true; t.NorthTexture = 1; }), 192, 192, 192},
        {"Indestructable:", "IndesPaint", tile([](TTile& t) { t.Wall = t.Indes = t.Invis = true; }), 128, 128, 128},
        {"Power-up:", "PowerPaint", tile([](TTile& t) { t.PowerType = 3; t.Power = t.Spawn = true; }), 192, 220, 192},
        {"Invisible:", "InvisPaint", tile([](TTile& t) { t.Wall = t.Invis = true; }), 255, 255, 255},
        {"Lava:", "LavaPaint", tile([](TTile& t) { t.Lava = t.Turret = true; }), 255, 0, 0},
        {"Ice:", "IcePaint", tile([](TTile& t) { t.Ice = t.Lava = true; }), 0, 255, 255},
        {"Turret:", "TurretPaint", tile([](TTile& t) { t.Turret = t.Burst = true; }), 0, 255, 0},
        {"Burst:", "BurstPaint", tile([](TTile& t) { t.Burst = t.Flag = true; }), 166, 202, 240},
        {"Spawn:", "SpawnPaint", tile([](TTile& t) { t.Spawn = t.Team = t.Ice = true; }), 0, 0, 255},
        {"Flag:", "FlagPaint", tile([](TTile& t) { t.Flag = true; }), 255, 255, 0},
        {"Floor:", "FloorPaint", tile([](TTile& t) { t.TopTexture = 2; }), 0, 0, 0},
    };
    return kinds;
}

// The entry of the kind the legend labels `legend` ("Lava:").
inline const ExpectedKind& ExpectedKindLabelled(const std::string& legend)
{
    for (const ExpectedKind& kind : ExpectedKinds())
        if (kind.Legend == legend)
            return kind;
    throw std::invalid_argument("no kind labelled " + legend);
}

} // namespace talvor::test
