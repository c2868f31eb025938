/*
 * Says in words what a resize lost: Counts holds a sentence for each way cells were lost or
 * opened, Warnings one each for lost player spawns and flag spawns. A loss of zero gives no
 * sentence, so both lists can be empty.
 */
#include "maprecords/ResizeWords.h"

namespace talvor {

std::string Counted(std::uint64_t count, const std::string& thing)
{
    // Only adds an "s", so `thing` must have a regular plural: "1 wall", "0 walls".
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

namespace {

// For example "12 cells of a were cut (3 walls, 1 player spawn, 0 flag spawns, 2 power-ups)".
std::string LostText(const LostCells& lost, const std::string& input, const char* how)
{
    return Counted(lost.Cells, "cell") + " of " + input + " " + (lost.Cells == 1 ? "was " : "were ") + how + " ("
           + Counted(lost.Walls, "wall") + ", " + Counted(lost.PlayerSpawns, "player spawn") + ", "
           + Counted(lost.FlagSpawns, "flag spawn") + ", " + Counted(lost.PowerUps, "power-up") + ")";
}

} // namespace

ResizeLossWords ResizeLossesInWords(const ResizeLosses& losses, const std::string& input, const std::string& output)
{
    ResizeLossWords words;
    if (losses.Cut.Cells)
        words.Counts.push_back(LostText(losses.Cut, input, "cut"));
    if (losses.UnderRing.Cells)
        words.Counts.push_back(LostText(losses.UnderRing, input, "replaced by the new ring"));
    if (losses.OpenedBorder)
        words.Counts.push_back(Counted(losses.OpenedBorder, "cell") + " of the old border of " + input + " "
                               + (losses.OpenedBorder == 1 ? "was" : "were") + " opened");
    // Both ways of losing a spawn count together: 1 cut and 2 under the ring, of 8, warn of "3 of
    // the 8 player spawns".
    const std::uint64_t spawns = losses.Cut.PlayerSpawns + losses.UnderRing.PlayerSpawns;
    const std::uint64_t flags = losses.Cut.FlagSpawns + losses.UnderRing.FlagSpawns;
    if (spawns)
        words.Warnings.push_back(output + " has lost " + std::to_string(spawns) + " of the "
                                 + Counted(losses.PlayerSpawns, "player spawn") + " of " + input);
    if (flags)
        words.Warnings.push_back(output + " has lost " + std::to_string(flags) + " of the "
                                 + Counted(losses.FlagSpawns, "flag spawn") + " of " + input);
    return words;
}

} // namespace talvor
