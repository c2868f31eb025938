#pragma once

// Cells the tests share that need nothing but the cell record.
#include "mapdata/TTile.h"

namespace talvor::test {

// A wall with every face textured, that also holds floor fields in memory
// (which the editor keeps and copies, but a file does not store).
inline TTile SampleWall()
{
    TTile t;
    t.Wall = t.Invis = true;
    t.TopTexture = 1;
    t.NorthTexture = 2;
    t.SouthTexture = 3;
    t.EastTexture = 4;
    t.WestTexture = -5;
    t.Power = t.Spawn = t.Team = true;
    t.PowerType = 9;
    return t;
}

} // namespace talvor::test
