/*
 * Finds where an old map lies in a resized one by trying the offsets the anchors allow.
 * AnchorOffsets gives the distinct candidates, FindResizeOffset reads the new map once while
 * counting compared and differing cells for each, then sorts them by rate. Found takes the first
 * as the best, so it relies on that sort, and accepts it only if it clearly beats the others.
 */
#include "ResizeAlignment.h"

#include "CellMerge.h"
#include "MapResize.h"

#include <algorithm>
#include <array>

namespace talvor {

namespace {

// ParseAnchor must know each name, as its result is dereferenced at once. The order here is also
// the order of names in Anchors.
const std::array<const char*, 9> AnchorNames = {"nw", "n", "ne", "w", "center", "e", "sw", "s", "se"};

// "a", "a or b", "a, b or c".
std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

} // namespace

std::vector<AnchorFit> AnchorOffsets(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                                     std::int32_t newHeight)
{
    std::vector<AnchorFit> fits;
    // Runs parallel to fits: names[i] collects the anchors of fits[i] until they are joined below.
    std::vector<std::vector<std::string>> names;
    for (const char* name : AnchorNames) {
        const ResizeAnchor anchor = *ParseAnchor(name);
        const CellOffset offset {AnchorOffset(anchor.Horizontal, oldWidth, newWidth),
                                 AnchorOffset(anchor.Vertical, oldHeight, newHeight)};
        // If nw, n and ne all give 0,0, they share one entry that reads "nw, n or ne".
        const auto same = std::find_if(fits.begin(), fits.end(), [&](const AnchorFit& fit) { return fit.Offset == offset; });
        if (same == fits.end()) {
            fits.push_back({offset, {}});
            names.push_back({name});
        } else {
            names[static_cast<std::size_t>(same - fits.begin())].push_back(name);
        }
    }
    for (std::size_t i = 0; i < fits.size(); ++i)
        fits[i].Anchors = Listed(names[i]);
    return fits;
}

ResizeAlignment FindResizeOffset(const TileGrid& old, MapCellStream& resized)
{
    const std::int32_t width = resized.Header().Width, height = resized.Header().Height;
    ResizeAlignment alignment;
    alignment.Fits = AnchorOffsets(old.Width(), old.Height(), width, height);
    std::uint64_t index = 0;
    for (std::span<const TTile> cells; !(cells = resized.Next()).empty();) {
        for (const TTile& cell : cells) {
            const auto x = static_cast<std::int32_t>(index / static_cast<std::uint64_t>(height));
            const auto y = static_cast<std::int32_t>(index % static_cast<std::uint64_t>(height));
            ++index;
            // A map with a side of 2 or less is all ring, so nothing is compared and Found gives
            // nothing.
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                continue;
            for (AnchorFit& fit : alignment.Fits) {
                if (!old.Contains(x - fit.Offset.Dx, y - fit.Offset.Dy))
                    continue;
                ++fit.Compared;
                if (!SameCell(cell, old.At(x - fit.Offset.Dx, y - fit.Offset.Dy)))
                    ++fit.Differing;
            }
        }
    }
    // Best first: the fewest differing cells for the cells compared.
    auto rate = [](const AnchorFit& fit) {
        // Real rates lie between 0 and 1, so 2.0 sorts an offset that compared no cell last.
        return fit.Compared ? static_cast<double>(fit.Differing) / static_cast<double>(fit.Compared) : 2.0;
    };
    // Stable, so offsets with equal rates stay in anchor order.
    std::stable_sort(alignment.Fits.begin(), alignment.Fits.end(),
                     [&](const AnchorFit& a, const AnchorFit& b) { return rate(a) < rate(b); });
    return alignment;
}

std::optional<AnchorFit> ResizeAlignment::Found(std::uint64_t moreCells) const
{
    if (Fits.empty() || Fits[0].Compared == 0)
        return std::nullopt;
    const AnchorFit& best = Fits[0];
    for (std::size_t i = 1; i < Fits.size(); ++i) {
        // Say best differs in 5 of 100 cells and other in 12 of 100. 1200 is more than 1000, so
        // the doubling test passes; at 10 of 100 the two are equal and nothing is found. With
        // moreCells 4, 800 against 500 passes, but with 8, 400 falls short. Testing Differing <
        // moreCells first keeps the unsigned subtraction from wrapping.
        const AnchorFit& other = Fits[i];
        // An offset that compares no cell (the old map all on the new ring
        // or beyond it) cannot be ruled out.
        if (other.Compared == 0)
            return std::nullopt;
        // other's rate > 2 x best's rate, in whole numbers.
        if (other.Differing * best.Compared <= 2 * best.Differing * other.Compared)
            return std::nullopt;
        // other differs in at least moreCells cells more than best's rate
        // gives it.
        if (other.Differing < moreCells
            || (other.Differing - moreCells) * best.Compared < best.Differing * other.Compared)
            return std::nullopt;
    }
    return best;
}

std::string OffsetText(const CellOffset& offset)
{
    return std::to_string(offset.Dx) + "," + std::to_string(offset.Dy);
}

} // namespace talvor
