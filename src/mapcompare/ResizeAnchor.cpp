/*
 * Maps an anchor name to a horizontal and a vertical side, each -1, 0 or 1, and a side to the old
 * map's shift along that axis.
 */
#include "mapcompare/ResizeAnchor.h"

#include <array>
#include <utility>

namespace talvor {

std::optional<ResizeAnchor> ParseAnchor(const std::string& text)
{
    static const std::array<std::pair<const char*, ResizeAnchor>, 9> anchors = {{
        {"nw", {-1, -1}}, {"n", {0, -1}}, {"ne", {1, -1}},
        {"w", {-1, 0}}, {"center", {0, 0}}, {"e", {1, 0}},
        {"sw", {-1, 1}}, {"s", {0, 1}}, {"se", {1, 1}},
    }};
    for (const auto& [name, anchor] : anchors)
        if (text == name)
            return anchor;
    return std::nullopt;
}

std::int32_t AnchorOffset(int side, std::int32_t oldExtent, std::int32_t newExtent)
{
    const std::int32_t room = newExtent - oldExtent;
    if (side < 0)
        return 0;
    if (side > 0)
        return room;
    // For room -3 this gives -(4 / 2) = -2, where plain division would cut to -1.
    return room >= 0 ? room / 2 : -((1 - room) / 2); // rounded down for a negative room too
}

} // namespace talvor
