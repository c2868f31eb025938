#pragma once

// The power-up kinds a floor cell can spawn: PowerType 0 is none, 1 to
// PowerUpKinds the entries of the window's power-up list, in this order.

#include <array>
#include <cstdint>
#include <string_view>

namespace talvor {

inline constexpr std::int32_t PowerUpKinds = 17;

// The names as the window lists them (spelt as the game's players know them).
inline constexpr std::array<std::string_view, PowerUpKinds> PowerUpNames = {
    "Machine Gun", "Pusher", "Missile", "Drunken Missile", "Laser", "Flame Wall", "Ice", "Spikes", "Flame Spurt",
    "Mine", "Pit", "Crushing Wall", "Double Damage", "Health (Mini)", "Health (Mega)", "Sheild", "Speed",
};

// Whether `kind` is a PowerType the game knows: none (0) or one of the list.
constexpr bool IsPowerUpKind(std::int32_t kind) { return kind >= 0 && kind <= PowerUpKinds; }

// The name of kind 1 .. PowerUpKinds; empty for any other value.
constexpr std::string_view PowerUpName(std::int32_t kind)
{
    return kind >= 1 && kind <= PowerUpKinds ? PowerUpNames[static_cast<std::size_t>(kind - 1)] : std::string_view();
}

} // namespace talvor
