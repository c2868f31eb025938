#pragma once

#include <cstdint>

// One map cell. The field order is the order the game and the map file
// documentation use; keep it. The record is a plain value with no pointers,
// so it is copied field by field and a zero-filled block of memory is a grid
// of empty floor cells.
struct TTile {
    bool Power = false;          // spawns a power-up (not stored in files; derived on read)
    std::int32_t PowerType = 0;  // 0 none, 1..17 the power-up list entries
    bool Spawn = false;          // player spawn point
    bool Flag = false;           // flag spawn point
    bool Team = false;           // false "Team 1", true "Team 2"
    bool Lava = false;
    bool Ice = false;
    bool Turret = false;
    bool Burst = false;
    bool Wall = false;
    bool Invis = false;          // walls only
    bool Indes = false;          // walls only
    std::int32_t TopTexture = 0; // positions in the texture list
    std::int32_t NorthTexture = 0;
    std::int32_t SouthTexture = 0;
    std::int32_t EastTexture = 0;
    std::int32_t WestTexture = 0;

    friend bool operator==(const TTile&, const TTile&) = default;
};

// Whether a flag is set, read from its byte: a script that writes the
// record's memory directly can leave a byte other than 0 or 1 in a flag,
// and any byte but 0 counts as set. Code that formats or counts cells a
// script may have written reads flags through this, never as a bool
// (which assumes 0 or 1).
inline bool FlagSet(const bool& flag)
{
    return *reinterpret_cast<const unsigned char*>(&flag) != 0;
}
