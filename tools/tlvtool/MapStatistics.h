#pragma once

#include "MapFileTypes.h"

#include <cstdint>
#include <string>

namespace talvor {

// Counts and suspect values of a map, for `tlvtool check`.
struct MapStatistics {
    std::uint64_t Walls = 0;
    std::uint64_t Floor = 0;
    std::uint64_t PowerUps = 0;
    std::uint64_t PlayerSpawns = 0;
    std::uint64_t FlagSpawns = 0;

    struct Suspect {
        std::uint64_t Count = 0;
        std::int32_t FirstX = 0;
        std::int32_t FirstY = 0;
        void Note(std::int32_t x, std::int32_t y);
    };
    Suspect BadTexture;   // a stored texture index outside the texture list (other than 0 when it is empty)
    Suspect BadPowerType; // a floor cell's power-up kind outside 0..17
};

MapStatistics ComputeStatistics(const MapFileContents& map);

} // namespace talvor
