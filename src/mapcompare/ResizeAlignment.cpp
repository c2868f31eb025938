#include "mapcompare/ResizeAlignment.h"

#include "mapcompare/ResizeAnchor.h"

#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace talvor {

namespace {

const std::array<const char*, 9> AnchorNames = {"nw", "n", "ne", "w", "center", "e", "sw", "s", "se"};

// Runs of this many cells down a column vote besides single cells: a cell
// and its neighbours are distinctive where no one cell is.
constexpr std::int32_t RunCells = 3;
// At most about this many runs of each length are kept from a map.
constexpr std::uint64_t MostSamples = std::uint64_t{1} << 18;
// A content found more often than this in either map does not vote.
constexpr std::size_t MostRepeats = 4;
// A vote's weight, shared among the old map's places of the same content.
constexpr std::uint64_t VoteWeight = 12;
// The winner must have at least this many times the next offset's votes;
// fewer when all of the next one's votes come from one place (one thing
// moved or added).
constexpr std::uint64_t LeadFactor = 3;
constexpr std::uint64_t LeadOverOnePlace = 2;

// "a", "a or b", "a, b or c".
std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Each texture position's key: its name's, so that maps whose lists differ
// compare cells by name; a position the list lacks has a key of its own.
class TextureKeys {
public:
    explicit TextureKeys(const TextureList& list)
    {
        Keys.reserve(list.size());
        for (const std::string_view name : list) {
            std::uint64_t key = 0xcbf29ce484222325ULL;
            for (const char byte : name)
                key = (key ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
            Keys.push_back(Mix(key));
        }
    }
    std::uint64_t Of(std::int32_t index) const
    {
        if (index >= 0 && static_cast<std::size_t>(index) < Keys.size())
            return Keys[static_cast<std::size_t>(index)];
        return Mix(0x6e616d656c657373ULL ^ static_cast<std::uint32_t>(index));
    }

private:
    std::vector<std::uint64_t> Keys;
};

// What the file stores for `cell`, textures by name, as one number: the
// fields of its own kind of line (the reader clears the others), a flag as
// set whatever byte holds it.
std::uint64_t CellKey(const TTile& cell, const TextureKeys& textures)
{
    constexpr std::uint64_t Prime = 0x100000001b3ULL;
    std::uint64_t key = 0x243f6a8885a308d3ULL ^ textures.Of(cell.TopTexture);
    if (cell.Wall) {
        key = (key ^ (1u | (cell.Invis ? 2u : 0u) | (cell.Indes ? 4u : 0u))) * Prime;
        key = (key ^ textures.Of(cell.NorthTexture)) * Prime;
        key = (key ^ textures.Of(cell.SouthTexture)) * Prime;
        key = (key ^ textures.Of(cell.EastTexture)) * Prime;
        key = (key ^ textures.Of(cell.WestTexture)) * Prime;
    } else {
        const std::uint64_t flags = (cell.Spawn ? 1u : 0u) | (cell.Flag ? 2u : 0u) | (cell.Team ? 4u : 0u)
            | (cell.Ice ? 8u : 0u) | (cell.Lava ? 16u : 0u) | (cell.Turret ? 32u : 0u) | (cell.Burst ? 64u : 0u);
        key = (key ^ (flags << 1) ^ (std::uint64_t{static_cast<std::uint32_t>(cell.PowerType)} << 8)) * Prime;
    }
    return Mix(key);
}

// A kept content and where it lies: a run of `Cells` cells down column X
// from row Y (maps are at most 9999 cells a side).
struct Sample {
    std::uint64_t Hash = 0;
    std::int16_t X = 0, Y = 0;
    std::int16_t Cells = 1;
};

// The map's cells inside its border, as single cells and as runs down a
// column, those whose hash falls in the share `mask` keeps.
std::vector<Sample> Collect(MapCellStream& map, std::uint64_t mask)
{
    const TextureKeys textures(map.Header().Textures);
    const std::int32_t width = map.Header().Width, height = map.Header().Height;
    std::vector<Sample> samples;
    std::int32_t x = 0, y = 0;
    std::array<std::uint64_t, RunCells - 1> before {}; // the keys of the run's first cells
    std::int32_t inRun = 0;
    auto keep = [&](std::uint64_t hash, std::int32_t atY, std::int16_t length) {
        if ((hash & mask) == 0)
            samples.push_back({hash, static_cast<std::int16_t>(x), static_cast<std::int16_t>(atY), length});
    };
    for (std::span<const TTile> cells; !(cells = map.Next()).empty();) {
        for (const TTile& cell : cells) {
            if (x > 0 && y > 0 && x + 1 < width && y + 1 < height) {
                const std::uint64_t key = CellKey(cell, textures);
                keep(key, y, 1);
                if (inRun >= RunCells - 1) {
                    // Each place in the run weighs its key differently.
                    std::uint64_t run = key;
                    for (std::size_t k = 0; k < before.size(); ++k)
                        run += before[k] * (0x9e3779b97f4a7c15ULL + 2 * k);
                    keep(Mix(run), y - (RunCells - 1), RunCells);
                }
                std::rotate(before.begin(), before.begin() + 1, before.end());
                before.back() = key;
                inRun = std::min(inRun + 1, RunCells - 1);
            } else {
                inRun = 0;
            }
            if (++y == height) {
                y = 0;
                ++x;
                inRun = 0;
            }
        }
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.Hash < b.Hash; });
    return samples;
}

// The votes for one offset.
struct Tally {
    std::uint64_t Weight = 0;
    Sample First;       // the first voter, in NEW
    bool Apart = false; // a voter lies apart from the first
};

// Whether two samples lie apart: they share no cell, and at least `distance`
// cells lie between their nearest cells across or down, so that one thing
// moved or added (a few cells together) cannot make an offset by itself.
bool LieApart(const Sample& a, const Sample& b, std::int32_t distance)
{
    const std::int32_t across = std::abs(a.X - b.X);
    const std::int32_t down = std::max(0, std::max(a.Y - (b.Y + b.Cells - 1), b.Y - (a.Y + a.Cells - 1)));
    const bool shareCells = across == 0 && down == 0;
    return !shareCells && std::max(across, down) >= distance;
}

// How far apart the things that place a map must lie: half the new map's
// inside along its shorter side, at most 8 cells (more than the things a
// designer moves as one).
std::int32_t ApartDistance(const MapHeader& resized)
{
    const std::int32_t inside = std::max(1, std::min(resized.Width, resized.Height) - 2);
    return std::clamp(inside / 2, 1, 8);
}


// Calls `visit(newSample, oldSample, oldCount)` for each pair of samples of
// the same content that occurs at most MostRepeats times in each map, and
// `counted(newSample)` once for each such sample of NEW.
template <typename Visit, typename Counted>
void ForRarePairs(const std::vector<Sample>& old, const std::vector<Sample>& now, Visit&& visit, Counted&& counted)
{
    auto groupEnd = [](const std::vector<Sample>& samples, std::size_t from) {
        std::size_t to = from;
        while (to < samples.size() && samples[to].Hash == samples[from].Hash)
            ++to;
        return to;
    };
    for (std::size_t o = 0, n = 0; o < old.size() && n < now.size();) {
        if (old[o].Hash < now[n].Hash) {
            o = groupEnd(old, o);
            continue;
        }
        if (now[n].Hash < old[o].Hash) {
            n = groupEnd(now, n);
            continue;
        }
        const std::size_t oldEnd = groupEnd(old, o), newEnd = groupEnd(now, n);
        if (oldEnd - o <= MostRepeats && newEnd - n <= MostRepeats)
            for (std::size_t j = n; j < newEnd; ++j) {
                counted(now[j]);
                for (std::size_t i = o; i < oldEnd; ++i)
                    visit(now[j], old[i], oldEnd - o);
            }
        o = oldEnd;
        n = newEnd;
    }
}

CellOffset OffsetOf(const Sample& now, const Sample& old)
{
    return {now.X - old.X, now.Y - old.Y};
}

std::uint64_t OffsetKey(const CellOffset& offset)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset.Dx)) << 32)
        | static_cast<std::uint32_t>(offset.Dy);
}

// Step 3 and 4: the vote, and the winner when it is clear.
std::optional<CellOffset> Vote(const std::vector<Sample>& old, const std::vector<Sample>& now, std::int32_t apart)
{
    std::unordered_map<std::uint64_t, Tally> votes;
    std::unordered_map<std::uint64_t, CellOffset> offsets;
    std::uint64_t voters = 0;
    ForRarePairs(
        old, now,
        [&](const Sample& was, const Sample& is, std::size_t oldCount) {
            const CellOffset offset = OffsetOf(was, is);
            const std::uint64_t key = OffsetKey(offset);
            auto [tally, added] = votes.try_emplace(key);
            if (added) {
                tally->second.First = was;
                offsets.emplace(key, offset);
            } else if (!tally->second.Apart && LieApart(was, tally->second.First, apart)) {
                tally->second.Apart = true;
            }
            tally->second.Weight += VoteWeight / oldCount;
        },
        [&](const Sample&) { ++voters; });
    const Tally* best = nullptr;
    const Tally* next = nullptr;
    std::uint64_t bestKey = 0;
    for (const auto& [key, tally] : votes) {
        if (!best || tally.Weight > best->Weight) {
            next = best;
            best = &tally;
            bestKey = key;
        } else if (!next || tally.Weight > next->Weight) {
            next = &tally;
        }
    }
    if (!best || !best->Apart)
        return std::nullopt;
    if (next && best->Weight < (next->Apart ? LeadFactor : LeadOverOnePlace) * next->Weight)
        return std::nullopt;
    // Most of NEW's distinctive samples have their content where the
    // winner says.
    const CellOffset winner = offsets.at(bestKey);
    std::uint64_t explained = 0;
    const Sample* last = nullptr;
    ForRarePairs(
        old, now,
        [&](const Sample& was, const Sample& is, std::size_t) {
            if (OffsetOf(was, is) == winner && last != &was) {
                ++explained;
                last = &was;
            }
        },
        [](const Sample&) {});
    if (explained * 2 <= voters)
        return std::nullopt;
    return winner;
}

} // namespace

std::string AnchorsGiving(const CellOffset& offset, std::int32_t oldWidth, std::int32_t oldHeight,
                          std::int32_t newWidth, std::int32_t newHeight)
{
    std::vector<std::string> names;
    for (const char* name : AnchorNames) {
        const ResizeAnchor anchor = *ParseAnchor(name);
        if (AnchorOffset(anchor.Horizontal, oldWidth, newWidth) == offset.Dx
            && AnchorOffset(anchor.Vertical, oldHeight, newHeight) == offset.Dy)
            names.push_back(name);
    }
    return Listed(names);
}

ResizeFit FitOf(const CellOffset& offset, const MapHeader& old, const MapHeader& resized)
{
    return {offset, AnchorsGiving(offset, old.Width, old.Height, resized.Width, resized.Height)};
}

std::optional<ResizeFit> FindResizeOffset(MapCellStream& old, MapCellStream& resized)
{
    const std::uint64_t cells = std::max(old.CellCount(), resized.CellCount());
    std::uint64_t share = 1;
    while (cells / share > MostSamples)
        share *= 2;
    const std::uint64_t mask = share - 1;
    std::vector<Sample> oldSamples, newSamples;
    std::exception_ptr oldFailure, newFailure;
    auto readOld = [&] {
        try {
            oldSamples = Collect(old, mask);
        } catch (...) {
            oldFailure = std::current_exception();
        }
    };
    std::thread reading;
    try {
        reading = std::thread(readOld);
    } catch (const std::system_error&) {
        readOld(); // no thread to spare: one after the other
    }
    try {
        newSamples = Collect(resized, mask);
    } catch (...) {
        newFailure = std::current_exception();
    }
    if (reading.joinable())
        reading.join();
    if (oldFailure)
        std::rethrow_exception(oldFailure);
    if (newFailure)
        std::rethrow_exception(newFailure);
    if (const std::optional<CellOffset> offset = Vote(oldSamples, newSamples, ApartDistance(resized.Header())))
        return FitOf(*offset, old.Header(), resized.Header());
    return std::nullopt;
}

std::string OffsetText(const CellOffset& offset)
{
    return std::to_string(offset.Dx) + "," + std::to_string(offset.Dy);
}

std::string FitText(const ResizeFit& fit)
{
    return fit.Anchors.empty() ? "offset " + OffsetText(fit.Offset) : "anchor " + fit.Anchors;
}

} // namespace talvor
