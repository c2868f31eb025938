// The streaming merge against a plain in-memory three-way merge of the
// grids, on generated maps with generated edits on each side, and a resize
// on one side now and then.
#include "mapedit/MapMerge.h"
#include "support/MapTestSupport.h"
#include "support/ResizeModel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>

using namespace talvor;
using namespace talvor::test;

namespace {

struct Generated {
    MapFileContents Base, Ours, Theirs;
    // A resize on one side: which, and where it put BASE's cells.
    bool OursResized = false, TheirsResized = false;
    std::int32_t Dx = 0, Dy = 0;
};

MapFileContents Copy(const MapFileContents& map)
{
    return MapFileContents {map.Name, map.Textures, map.CaptureTheFlag, map.Tiles.Clone()};
}

// Random maps, and random edits of each side: cells (some the same cell on
// both sides, some changed alike), textures added and painted with, the
// name and capture-the-flag.
class EditMaker {
public:
    explicit EditMaker(unsigned seed) : Random(seed) {}

    Generated Next()
    {
        const auto width = static_cast<std::int32_t>(1 + Random() % 40);
        const auto height = static_cast<std::int32_t>(1 + Random() % 40);
        Generated maps;
        maps.Base.Name = "Base";
        maps.Base.Textures = {"a.bmp", "b.bmp", "c.bmp"};
        maps.Base.Tiles = Random() % 2 ? RandomStorableGrid(width, height, static_cast<unsigned>(Random()))
                                       : TileGrid::CreateReset(width, height);
        maps.Ours = Copy(maps.Base);
        maps.Theirs = Copy(maps.Base);
        const TileGrid cells = RandomStorableGrid(width, height, static_cast<unsigned>(Random()));
        for (int k = 0, edits = static_cast<int>(Random() % 12); k < edits; ++k) {
            const std::size_t at = Random() % maps.Base.Tiles.CellCount();
            const TTile cell = cells.Data()[Random() % cells.CellCount()];
            switch (Random() % 4) {
            case 0: maps.Ours.Tiles.Data()[at] = cell; break;
            case 1: maps.Theirs.Tiles.Data()[at] = cell; break;
            case 2: maps.Ours.Tiles.Data()[at] = maps.Theirs.Tiles.Data()[at] = cell; break;
            default:
                maps.Ours.Tiles.Data()[at] = cell;
                maps.Theirs.Tiles.Data()[at] = cells.Data()[Random() % cells.CellCount()];
            }
        }
        for (MapFileContents* side : {&maps.Ours, &maps.Theirs}) {
            if (Random() % 3 == 0)
                AddTextures(*side);
            if (Random() % 6 == 0)
                side->Name = Random() % 2 ? "Ours" : "Theirs";
            if (Random() % 6 == 0)
                side->CaptureTheFlag = true;
        }
        // A resize, with any anchor and with or without the ring, of a map
        // with enough on it to tell where the resize put it.
        if (Random() % 3 == 0 && width >= 6 && height >= 6) {
            static const char sides[] = {'s', 'm', 'e'};
            // The cells neither side edited take the new BASE's.
            maps.Base.Tiles = RandomStorableGrid(width, height, static_cast<unsigned>(Random()));
            for (std::size_t i = 0; i < maps.Base.Tiles.CellCount(); ++i)
                if (maps.Ours.Tiles.Data()[i] == maps.Theirs.Tiles.Data()[i])
                    maps.Ours.Tiles.Data()[i] = maps.Theirs.Tiles.Data()[i] = maps.Base.Tiles.Data()[i];
            // At least 5 x 5, so that cells inside the new ring tell where
            // the old map went.
            const auto newWidth = std::max(5, width - 4 + static_cast<std::int32_t>(Random() % 9));
            const auto newHeight = std::max(5, height - 4 + static_cast<std::int32_t>(Random() % 9));
            if (newWidth != width || newHeight != height) {
                maps.Dx = Placed(sides[Random() % 3], width, newWidth);
                maps.Dy = Placed(sides[Random() % 3], height, newHeight);
                (Random() % 2 ? maps.OursResized : maps.TheirsResized) = true;
                MapFileContents& side = maps.OursResized ? maps.Ours : maps.Theirs;
                side.Tiles = ResizedGrid(side.Tiles, newWidth, newHeight, maps.Dx, maps.Dy, Random() % 2 == 0);
            }
        }
        return maps;
    }

private:
    // One or two new names, shared between the sides now and then, and a
    // cell painted with each.
    void AddTextures(MapFileContents& side)
    {
        static const char* const names[] = {"new.bmp", "brick.bmp", "metal.bmp"};
        for (int k = 0, count = 1 + static_cast<int>(Random() % 2); k < count; ++k) {
            side.Textures.push_back(names[Random() % 3]);
            TTile& cell = side.Tiles.Data()[Random() % side.Tiles.CellCount()];
            cell.TopTexture = static_cast<std::int32_t>(side.Textures.size() - 1);
        }
    }
    std::mt19937 Random;
};

// The three-way merge of two whole maps in memory, written plainly.
struct Expected {
    MapFileContents Map;
    std::uint64_t Conflicts = 0;
    bool Contested = false; // the sides named a position BASE's cells use differently
};

Expected MergeInMemory(const Generated& maps)
{
    const MapFileContents &base = maps.Base, &ours = maps.Ours, &theirs = maps.Theirs;
    Expected result;
    result.Map.Name = ours.Name == base.Name ? theirs.Name : ours.Name;
    if (ours.Name != base.Name && theirs.Name != base.Name && ours.Name != theirs.Name)
        ++result.Conflicts;
    result.Map.CaptureTheFlag = ours.CaptureTheFlag == base.CaptureTheFlag ? theirs.CaptureTheFlag : ours.CaptureTheFlag;
    // The sides only add names: OURS' list, then THEIRS' new names it lacks
    // (a name that lands at its own position in THEIRS' list stays there,
    // a second name or not: then the merged list is THEIRS' up to it).
    std::vector<std::string> names(ours.Textures.begin(), ours.Textures.end());
    std::vector<std::int32_t> theirsToMerged;
    for (std::size_t i = 0; i < theirs.Textures.size(); ++i) {
        const std::string name(theirs.Textures[i]);
        if (i < base.Textures.size() || names.size() == i) {
            if (names.size() == i)
                names.push_back(name);
            theirsToMerged.push_back(static_cast<std::int32_t>(i));
            continue;
        }
        auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end())
            found = names.insert(names.end(), name);
        theirsToMerged.push_back(static_cast<std::int32_t>(found - names.begin()));
    }
    result.Map.Textures = TextureList(names);
    auto renumber = [&](TTile cell) {
        for (std::int32_t TTile::*face : {&TTile::TopTexture, &TTile::NorthTexture, &TTile::SouthTexture,
                                          &TTile::EastTexture, &TTile::WestTexture}) {
            std::int32_t& index = cell.*face;
            if (index >= static_cast<std::int32_t>(base.Textures.size())
                && index < static_cast<std::int32_t>(theirsToMerged.size()))
                index = theirsToMerged[static_cast<std::size_t>(index)];
        }
        return cell;
    };
    // Past BASE's list, a position both sides named differently names
    // nothing in BASE. Where BASE's cells use it, the sides disagree on
    // what those cells show: a side's cell using it has changed from
    // BASE's, whatever its number, and the lists conflict there. (Where no
    // cell of BASE uses it, the two names are two additions.)
    auto uses = [](const TTile& cell, std::int32_t index) {
        if (!cell.Wall)
            return cell.TopTexture == index;
        return cell.TopTexture == index || cell.NorthTexture == index || cell.SouthTexture == index
            || cell.EastTexture == index || cell.WestTexture == index;
    };
    std::vector<std::int32_t> contested;
    for (std::size_t i = base.Textures.size(); i < std::min(ours.Textures.size(), theirs.Textures.size()); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (ours.Textures[i] != theirs.Textures[i]
            && std::any_of(base.Tiles.Data(), base.Tiles.Data() + base.Tiles.CellCount(),
                           [&](const TTile& cell) { return uses(cell, index); }))
            contested.push_back(index);
    }
    result.Conflicts += contested.size();
    result.Contested = !contested.empty();
    auto same = [&](const TTile& side, const TTile& was) {
        return side == was
            && std::none_of(contested.begin(), contested.end(), [&](std::int32_t index) { return uses(side, index); });
    };
    // The merged map has the resized side's size; BASE's cell (x, y) is at
    // (x + Dx, y + Dy) in it, and in the resized side.
    const TileGrid& size = maps.OursResized ? ours.Tiles : theirs.Tiles;
    result.Map.Tiles = TileGrid::CreateReset(size.Width(), size.Height());
    for (std::int32_t x = 0; x < size.Width(); ++x)
        for (std::int32_t y = 0; y < size.Height(); ++y) {
            const std::int32_t bx = x - maps.Dx, by = y - maps.Dy;
            TTile& merged = result.Map.Tiles.At(x, y);
            if (!base.Tiles.Contains(bx, by)) {
                merged = maps.OursResized ? ours.Tiles.At(x, y) : renumber(theirs.Tiles.At(x, y));
                continue;
            }
            const TTile& b = base.Tiles.At(bx, by);
            const TTile& o = maps.OursResized ? ours.Tiles.At(x, y) : ours.Tiles.At(bx, by);
            const TTile& t = maps.TheirsResized ? theirs.Tiles.At(x, y) : theirs.Tiles.At(bx, by);
            merged = o;
            if (same(t, b))
                continue;
            if (same(o, b))
                merged = renumber(t);
            else if (!(o == renumber(t)))
                ++result.Conflicts;
        }
    // A change to a cell the resize cut has nowhere to go.
    const TileGrid& kept = maps.OursResized ? theirs.Tiles : ours.Tiles;
    for (std::int32_t x = 0; x < base.Tiles.Width(); ++x)
        for (std::int32_t y = 0; y < base.Tiles.Height(); ++y)
            if (!size.Contains(x + maps.Dx, y + maps.Dy) && !same(kept.At(x, y), base.Tiles.At(x, y)))
                ++result.Conflicts;
    return result;
}

// What reading writes back: the written form of a generated cell.
MapFileContents AsRead(const MapFileContents& map)
{
    return ReadFromString(WriteToString(map)).Map;
}

// A map's text in the form the editor writes, or with LF line ends.
std::string Text(const MapFileContents& map, bool lineFeeds)
{
    std::string text = WriteToString(map);
    if (lineFeeds)
        std::erase(text, '\r');
    return text;
}

} // namespace

TEST(MergeGenerated, StreamingMergeMatchesTheInMemoryMerge)
{
    // Small thresholds send small files through the shared bytes too.
    const MapCellGroup::Tuning tunings[] = {{1, 0, 1, 1}, {24, 40, 3, 2}, {}};
    EditMaker maker(3);
    int conflicted = 0, renumbered = 0, resized = 0, contested = 0;
    for (int round = 0; round < 600; ++round) {
        Generated maps = maker.Next();
        // Compare cells as a file keeps them.
        maps.Base = AsRead(maps.Base);
        maps.Ours = AsRead(maps.Ours);
        maps.Theirs = AsRead(maps.Theirs);
        const bool lineFeeds = round % 3 == 0;
        const std::string base = Text(maps.Base, lineFeeds), ours = Text(maps.Ours, lineFeeds),
                          theirs = Text(maps.Theirs, lineFeeds);
        SCOPED_TRACE("round " + std::to_string(round) + "\nBASE:\n" + base + "\nOURS:\n" + ours + "\nTHEIRS:\n" + theirs);
        const MemoryBytes baseBytes(base), oursBytes(ours), theirsBytes(theirs);
        StringSink sink;
        std::string conflictLines;
        MergeCounts counts;
        {
            MapFileTarget target(sink);
            counts = MergeMaps({{baseBytes, "base.tlv"}, {oursBytes, "ours.tlv"}, {theirsBytes, "theirs.tlv"}},
                               MergeOptions {false, tunings[round % std::size(tunings)], std::nullopt}, target,
                               [&](const MergeConflict& conflict) {
                                   conflictLines += "conflict of kind " + std::to_string(static_cast<int>(conflict.What))
                                       + " at " + std::to_string(conflict.Place.X) + ","
                                       + std::to_string(conflict.Place.Y) + "\n";
                               });
        }
        const Expected expected = MergeInMemory(maps);
        const MapReadResult merged = ReadFromString(sink.Bytes);
        ASSERT_FALSE(merged.EarlyEnd);
        EXPECT_EQ(merged.Map.Name, expected.Map.Name);
        EXPECT_EQ(merged.Map.CaptureTheFlag, expected.Map.CaptureTheFlag);
        EXPECT_EQ(merged.Map.Textures, expected.Map.Textures);
        ASSERT_EQ(merged.Map.Tiles.Width(), expected.Map.Tiles.Width()) << conflictLines;
        ASSERT_EQ(merged.Map.Tiles.Height(), expected.Map.Tiles.Height());
        for (std::int32_t x = 0; x < expected.Map.Tiles.Width(); ++x)
            for (std::int32_t y = 0; y < expected.Map.Tiles.Height(); ++y)
                ASSERT_TRUE(merged.Map.Tiles.At(x, y) == expected.Map.Tiles.At(x, y))
                    << "cell " << x << "," << y << (maps.OursResized ? ", ours resized by " : ", theirs resized by ")
                    << maps.Dx << "," << maps.Dy;
        EXPECT_EQ(counts.Conflicts, expected.Conflicts);
        EXPECT_EQ(static_cast<std::uint64_t>(std::count(conflictLines.begin(), conflictLines.end(), '\n')),
                  expected.Conflicts)
            << conflictLines;
        // Where the three files are the editor's, so is the merged one.
        if (!lineFeeds)
            ExpectSameBytes(sink.Bytes, WriteToString(merged.Map));
        conflicted += expected.Conflicts > 0;
        renumbered += expected.Map.Textures.size() > maps.Ours.Textures.size();
        resized += maps.OursResized || maps.TheirsResized;
        contested += expected.Contested;
    }
    // The cases that matter came up often.
    EXPECT_GT(conflicted, 100);
    EXPECT_GT(renumbered, 30);
    EXPECT_GT(resized, 100);
    EXPECT_GT(contested, 10);
}
