// The merge of maps one side resized, against a plain model that knows
// where the resizes put BASE. The maps are made as a level designer makes
// them (walls, pillars, spawns, power-ups, lava and ice), with noise maps
// and nearly empty ones beside them; the resized side resizes once, twice
// in a row (which can put the old map anywhere), or resizes and then clears
// the old outer ring. The merge must give the model's map and conflicts, or
// say that it cannot tell where the resize put the old map and keep the
// preferred side whole. diff must find the same offset, or say it cannot
// tell.
#include "mapcompare/CellWords.h"
#include "mapedit/MapMerge.h"
#include "support/MapTestSupport.h"
#include "support/ResizeModel.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace talvor;
using namespace talvor::test;

namespace {

enum class Kind { OneResize, TwoResizes, ResizeAndCleanUp, EditsOnly };
constexpr std::array Kinds = {Kind::OneResize, Kind::TwoResizes, Kind::ResizeAndCleanUp, Kind::EditsOnly};

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::OneResize: return "one resize";
    case Kind::TwoResizes: return "two resizes in a row";
    case Kind::ResizeAndCleanUp: return "resize, old ring cleared";
    case Kind::EditsOnly: return "edits only, same size";
    }
    return "?";
}

enum class Look { Designed, Noise, NearlyEmpty };

const char* LookName(Look look)
{
    switch (look) {
    case Look::Designed: return "designed";
    case Look::Noise: return "noise";
    case Look::NearlyEmpty: return "nearly empty";
    }
    return "?";
}

// One `tlvtool resize`: the new size, the anchor along each axis as Placed
// takes it, the ring, and where it put the map it was given.
struct Resize {
    std::int32_t Width = 0, Height = 0;
    char Horizontal = 's', Vertical = 's';
    bool Ring = false;
    std::int32_t Dx = 0, Dy = 0;
};

std::string AnchorName(const Resize& resize)
{
    std::string name;
    if (resize.Vertical != 'm')
        name += resize.Vertical == 's' ? "n" : "s";
    if (resize.Horizontal != 'm')
        name += resize.Horizontal == 's' ? "w" : "e";
    return name.empty() ? "center" : name;
}

MapFileContents Copy(const MapFileContents& map)
{
    return MapFileContents {map.Name, map.Textures, map.CaptureTheFlag, map.Tiles.Clone()};
}

// What reading writes back: the cells as a file keeps them.
MapFileContents AsRead(const MapFileContents& map)
{
    return ReadFromString(WriteToString(map)).Map;
}

struct Scenario {
    unsigned Seed = 0;
    Kind What = Kind::EditsOnly;
    Look Looks = Look::Designed;
    bool OursResized = false; // the side the resizes and the clean-up are on
    bool PreferTheirs = false;
    MapFileContents Base, Ours, Theirs;
    std::vector<Resize> Resizes;
    // BASE's cell (x, y) is the resized side's (x + Dx, y + Dy).
    std::int32_t Dx = 0, Dy = 0;

    const MapFileContents& Resized() const { return OursResized ? Ours : Theirs; }
    const MapFileContents& Kept() const { return OursResized ? Theirs : Ours; }

    std::string Describe() const
    {
        std::ostringstream text;
        text << "seed " << Seed << ", " << KindName(What) << ", " << LookName(Looks) << " map " << Base.Tiles.Width()
             << " x " << Base.Tiles.Height();
        if (!Resizes.empty()) {
            text << (OursResized ? ", ours" : ", theirs");
            for (const Resize& resize : Resizes)
                text << " -> " << resize.Width << " x " << resize.Height << " anchor " << AnchorName(resize)
                     << (resize.Ring ? " --ring" : "") << " (" << resize.Dx << "," << resize.Dy << ")";
            text << ", true offset " << Dx << "," << Dy;
        }
        text << (PreferTheirs ? ", theirs preferred" : ", ours preferred");
        return text.str();
    }
};

// Makes each run's maps from its seed alone, so a seed names a run.
class ScenarioMaker {
public:
    explicit ScenarioMaker(unsigned seed) : Random(seed), Seed(seed) {}

    // The kind follows from the seed; most maps are designed ones.
    Scenario Make()
    {
        const Kind kind = Kinds[Seed % Kinds.size()];
        const std::int32_t look = Between(0, 9);
        return Make(kind, look < 8 ? Look::Designed : look == 8 ? Look::Noise : Look::NearlyEmpty);
    }

    Scenario Make(Kind kind, Look look)
    {
        Scenario s;
        s.Seed = Seed;
        s.What = kind;
        s.Looks = look;
        s.OursResized = OneIn(2);
        s.PreferTheirs = OneIn(4);
        s.Base = NewMap(look);
        MapFileContents kept = Copy(s.Base), resized = Copy(s.Base);
        // The side that keeps BASE's size changes cells now and then.
        std::vector<std::pair<std::int32_t, std::int32_t>> keptEdits;
        if (!OneIn(5))
            for (std::int32_t k = 0, count = Between(1, 12); k < count; ++k) {
                const std::int32_t x = Between(0, kept.Tiles.Width() - 1), y = Between(0, kept.Tiles.Height() - 1);
                Edit(kept, x, y);
                keptEdits.emplace_back(x, y);
            }
        // The resized side's own edits, at places the other side changed
        // now and then (alike or not).
        auto editResized = [&](std::int32_t count) {
            for (std::int32_t k = 0; k < count; ++k) {
                std::int32_t x = Between(0, resized.Tiles.Width() - 1), y = Between(0, resized.Tiles.Height() - 1);
                if (!keptEdits.empty() && OneIn(3)) {
                    const auto [bx, by] = keptEdits[static_cast<std::size_t>(Between(0, static_cast<std::int32_t>(keptEdits.size()) - 1))];
                    if (resized.Tiles.Contains(bx + s.Dx, by + s.Dy)) {
                        x = bx + s.Dx;
                        y = by + s.Dy;
                        if (OneIn(2)) {
                            resized.Tiles.At(x, y) = kept.Tiles.At(bx, by);
                            continue;
                        }
                    }
                }
                Edit(resized, x, y);
            }
        };
        switch (kind) {
        case Kind::OneResize:
            Apply(s, resized, NextResize(resized.Tiles, false));
            if (OneIn(2))
                editResized(Between(1, 6));
            break;
        case Kind::TwoResizes: {
            Apply(s, resized, NextResize(resized.Tiles, false));
            Resize second = NextResize(resized.Tiles, false);
            // The two end at a size other than BASE's.
            if (second.Width == s.Base.Tiles.Width() && second.Height == s.Base.Tiles.Height())
                second = AtSize(resized.Tiles, second.Width + Between(1, 5), second.Height, second);
            Apply(s, resized, second);
            if (OneIn(2))
                editResized(Between(1, 6));
            break;
        }
        case Kind::ResizeAndCleanUp:
            Apply(s, resized, NextResize(resized.Tiles, true));
            ClearOldRing(s, resized);
            editResized(Between(1, 5));
            for (std::int32_t k = 0, count = Between(1, 3); k < count; ++k)
                MoveSpawn(resized, Between(1, resized.Tiles.Width() - 2), Between(1, resized.Tiles.Height() - 2));
            break;
        case Kind::EditsOnly: editResized(Between(1, 12)); break;
        }
        (s.OursResized ? s.Ours : s.Theirs) = AsRead(resized);
        (s.OursResized ? s.Theirs : s.Ours) = AsRead(kept);
        s.Base = AsRead(s.Base);
        return s;
    }

private:
    std::int32_t Between(std::int32_t low, std::int32_t high)
    {
        return low + static_cast<std::int32_t>(Random() % static_cast<std::uint32_t>(high - low + 1));
    }
    bool OneIn(std::int32_t n) { return Between(1, n) == 1; }

    MapFileContents NewMap(Look look)
    {
        static const char* const pool[] = {"stone.bmp", "brick.bmp", "metal.bmp", "wood.bmp", "moss.bmp"};
        MapFileContents map;
        map.Name = "Arena";
        map.CaptureTheFlag = OneIn(2);
        const std::int32_t textures = Between(2, 4), first = Between(0, 1);
        for (std::int32_t k = 0; k < textures; ++k)
            map.Textures.push_back(pool[first + k]);
        TextureCount = textures;
        const std::int32_t width = Between(8, 70), height = Between(8, 50);
        switch (look) {
        case Look::Designed: map.Tiles = DesignedGrid(width, height); break;
        case Look::Noise: map.Tiles = RandomStorableGrid(width, height, static_cast<unsigned>(Random())); break;
        case Look::NearlyEmpty: map.Tiles = TileGrid::CreateReset(width, height); break;
        }
        return map;
    }

    std::int32_t Texture() { return Between(0, TextureCount - 1); }

    TTile Wall(std::int32_t texture)
    {
        TTile wall;
        wall.Wall = true;
        wall.Indes = OneIn(3);
        wall.Invis = OneIn(25);
        wall.TopTexture = wall.NorthTexture = wall.SouthTexture = wall.EastTexture = wall.WestTexture = texture;
        if (OneIn(4))
            wall.SouthTexture = Texture();
        return wall;
    }

    // A floor cell of the interior, or nothing after a few tries.
    TTile* SomeFloor(TileGrid& grid)
    {
        for (int tries = 0; tries < 20; ++tries) {
            TTile& cell = grid.At(Between(1, grid.Width() - 2), Between(1, grid.Height() - 2));
            if (!cell.Wall)
                return &cell;
        }
        return nullptr;
    }

    // The reset ring, straight wall segments and pillars in a few textures,
    // plain floor with a patch or two of lava and ice, spawns, two flags and
    // power-ups.
    TileGrid DesignedGrid(std::int32_t width, std::int32_t height)
    {
        TileGrid grid = TileGrid::CreateReset(width, height);
        const std::int32_t area = width * height;
        for (std::int32_t k = 0, segments = 2 + area / 45; k < segments; ++k) {
            const bool across = OneIn(2);
            const std::int32_t length = Between(2, std::min(9, (across ? width : height) - 3));
            std::int32_t x = Between(1, width - 2), y = Between(1, height - 2);
            const TTile wall = Wall(Texture());
            for (std::int32_t i = 0; i < length && grid.Contains(x, y) && x < width - 1 && y < height - 1; ++i) {
                grid.At(x, y) = wall;
                (across ? x : y) += 1;
            }
        }
        for (std::int32_t k = 0, pillars = 1 + area / 90; k < pillars; ++k) {
            const std::int32_t x = Between(2, width - 3), y = Between(2, height - 3), size = Between(1, 2);
            const TTile wall = Wall(Texture());
            for (std::int32_t i = 0; i < size; ++i)
                for (std::int32_t j = 0; j < size; ++j)
                    grid.At(x + i, y + j) = wall;
        }
        for (std::int32_t k = 0, patches = Between(1, 4); k < patches; ++k) {
            const bool lava = OneIn(2);
            const std::int32_t x = Between(1, width - 4), y = Between(1, height - 3);
            for (std::int32_t i = 0, w = Between(2, 4); i < w; ++i)
                for (std::int32_t j = 0, h = Between(2, 3); j < h; ++j)
                    if (x + i < width - 1 && y + j < height - 1 && !grid.At(x + i, y + j).Wall)
                        (lava ? grid.At(x + i, y + j).Lava : grid.At(x + i, y + j).Ice) = true;
        }
        if (TTile* floor = SomeFloor(grid); floor && OneIn(2))
            floor->TopTexture = Texture();
        for (std::int32_t k = 0, spawns = Between(4, 12); k < spawns; ++k)
            if (TTile* floor = SomeFloor(grid)) {
                floor->Spawn = true;
                floor->Team = OneIn(2);
            }
        for (const bool team : {false, true})
            if (TTile* floor = SomeFloor(grid)) {
                floor->Flag = true;
                floor->Team = team;
            }
        for (std::int32_t k = 0, powerUps = 2 + area / 70; k < powerUps; ++k)
            if (TTile* floor = SomeFloor(grid))
                floor->PowerType = Between(1, 17);
        for (std::size_t i = 0; i < grid.CellCount(); ++i)
            DerivePower(grid.Data()[i]);
        return grid;
    }

    // A level designer's change to one cell: a repaint, a wall added or
    // taken away, a spawn moved there, a power-up, lava or ice.
    void Edit(MapFileContents& map, std::int32_t x, std::int32_t y)
    {
        TTile& cell = map.Tiles.At(x, y);
        switch (Between(0, 4)) {
        case 0:
            cell.TopTexture = Texture();
            if (cell.Wall)
                cell.NorthTexture = Texture();
            break;
        case 1: cell = Wall(Texture()); break;
        case 2: MoveSpawn(map, x, y); break;
        case 3:
            if (cell.Wall)
                cell = TTile {};
            cell.PowerType = Between(1, 17);
            break;
        default: {
            bool& patch = OneIn(2) ? cell.Lava : cell.Ice;
            if (cell.Wall)
                cell = TTile {};
            else
                patch = !patch;
        }
        }
        DerivePower(cell);
    }

    // A spawn taken from where it was (when one is found near) to (x, y).
    void MoveSpawn(MapFileContents& map, std::int32_t x, std::int32_t y)
    {
        TileGrid& grid = map.Tiles;
        for (int tries = 0; tries < 40; ++tries) {
            const std::int32_t fromX = x + Between(-5, 5), fromY = y + Between(-5, 5);
            if (grid.Contains(fromX, fromY) && grid.At(fromX, fromY).Spawn && !grid.At(fromX, fromY).Wall) {
                grid.At(fromX, fromY).Spawn = false;
                break;
            }
        }
        TTile& cell = grid.At(x, y);
        if (cell.Wall)
            cell = TTile {};
        cell.Spawn = true;
        cell.Team = OneIn(2);
    }

    // A resize of `grid`: each extent from 6 smaller to 12 larger (only
    // larger when `grow`), at least one of them changed, any anchor, the
    // ring or not.
    Resize NextResize(const TileGrid& grid, bool grow)
    {
        std::int32_t width = std::max(5, grid.Width() + Between(grow ? 0 : -6, 12));
        std::int32_t height = std::max(5, grid.Height() + Between(grow ? 0 : -6, 12));
        if (grow && width < grid.Width() + 2 && height < grid.Height() + 2)
            width = grid.Width() + Between(2, 12);
        if (width == grid.Width() && height == grid.Height())
            width += Between(1, 5);
        static const char sides[] = {'s', 'm', 'e'};
        Resize resize;
        resize.Horizontal = sides[Between(0, 2)];
        resize.Vertical = sides[Between(0, 2)];
        resize.Ring = grow ? !OneIn(4) : OneIn(2);
        return AtSize(grid, width, height, resize);
    }

    // `resize` at another size, its offsets worked out for `grid`.
    static Resize AtSize(const TileGrid& grid, std::int32_t width, std::int32_t height, Resize resize)
    {
        resize.Width = width;
        resize.Height = height;
        resize.Dx = talvor::test::Placed(resize.Horizontal, grid.Width(), width);
        resize.Dy = talvor::test::Placed(resize.Vertical, grid.Height(), height);
        return resize;
    }

    // The resize done on `side`; BASE's cells move by its offset as well.
    static void Apply(Scenario& s, MapFileContents& side, const Resize& resize)
    {
        side.Tiles = ResizedGrid(side.Tiles, resize.Width, resize.Height, resize.Dx, resize.Dy, resize.Ring);
        s.Resizes.push_back(resize);
        s.Dx += resize.Dx;
        s.Dy += resize.Dy;
    }

    // BASE's outer ring, now inside the grown map, made floor: all of it,
    // one or two of its sides, or every other cell or so.
    void ClearOldRing(const Scenario& s, MapFileContents& side)
    {
        const std::int32_t width = s.Base.Tiles.Width(), height = s.Base.Tiles.Height();
        const std::int32_t how = Between(0, 2), firstSide = Between(0, 3), sides = Between(1, 2);
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t y = 0; y < height; ++y) {
                const std::int32_t onSide = y == 0 ? 0 : x == width - 1 ? 1 : y == height - 1 ? 2 : x == 0 ? 3 : -1;
                const std::int32_t nx = x + s.Dx, ny = y + s.Dy;
                if (onSide < 0 || nx <= 0 || ny <= 0 || nx >= side.Tiles.Width() - 1 || ny >= side.Tiles.Height() - 1)
                    continue;
                const bool cleared = how == 0 || (how == 1 && (onSide - firstSide + 4) % 4 < sides)
                    || (how == 2 && OneIn(2));
                if (cleared)
                    side.Tiles.At(nx, ny) = TTile {};
            }
    }

    std::mt19937 Random;
    unsigned Seed;
    std::int32_t TextureCount = 2;
};

// The three-way merge, written plainly from what it means: the merged map
// has the resized side's size; a cell BASE had (moved by the offset) takes
// the change of the side that changed it, both sides' change when alike,
// and is a conflict that keeps the preferred side's when they differ; a
// cell only the resized side has is its; a change to a cell the resize cut
// has nowhere to go and is a conflict.
struct Expected {
    MapFileContents Map;
    std::uint64_t Conflicts = 0;
};

Expected MergedAt(const Scenario& s, std::int32_t dx, std::int32_t dy)
{
    const TileGrid &base = s.Base.Tiles, &resized = s.Resized().Tiles, &kept = s.Kept().Tiles;
    Expected result;
    result.Map = Copy(s.Resized());
    for (std::int32_t x = 0; x < resized.Width(); ++x)
        for (std::int32_t y = 0; y < resized.Height(); ++y) {
            if (!base.Contains(x - dx, y - dy))
                continue;
            const TTile &was = base.At(x - dx, y - dy), &r = resized.At(x, y), &k = kept.At(x - dx, y - dy);
            TTile& merged = result.Map.Tiles.At(x, y);
            if (r == was || r == k) {
                merged = k;
            } else if (!(k == was)) {
                ++result.Conflicts;
                merged = s.PreferTheirs == s.OursResized ? k : r;
            }
        }
    for (std::int32_t x = 0; x < base.Width(); ++x)
        for (std::int32_t y = 0; y < base.Height(); ++y)
            if (!resized.Contains(x + dx, y + dy) && !(kept.At(x, y) == base.At(x, y)))
                ++result.Conflicts;
    return result;
}

enum class Verdict { Exact, CannotTell, Wrong };

struct RunResult {
    Verdict What = Verdict::Wrong;
    std::string Why;             // for a wrong one
    std::uint64_t Conflicts = 0; // for an exact one
};

std::string CellText(const TTile& cell, const MapFileContents& map)
{
    return CellWords(cell, TextureNames(map.Textures));
}

// The first place the merged map and the model's differ, or empty.
std::string FirstDifference(const Scenario& s, const MapFileContents& merged, const MapFileContents& expected)
{
    if (merged.Name != expected.Name || !(merged.Textures == expected.Textures)
        || merged.CaptureTheFlag != expected.CaptureTheFlag)
        return "the header differs";
    const TileGrid &got = merged.Tiles, &want = expected.Tiles;
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return "merged " + std::to_string(got.Width()) + " x " + std::to_string(got.Height()) + ", expected "
            + std::to_string(want.Width()) + " x " + std::to_string(want.Height());
    for (std::int32_t x = 0; x < want.Width(); ++x)
        for (std::int32_t y = 0; y < want.Height(); ++y)
            if (!(got.At(x, y) == want.At(x, y)))
                return "cell " + std::to_string(x) + "," + std::to_string(y) + " (BASE's "
                    + std::to_string(x - s.Dx) + "," + std::to_string(y - s.Dy) + "): merged "
                    + CellText(got.At(x, y), merged) + ", expected " + CellText(want.At(x, y), expected);
    return {};
}

// Which offset, near the true one, the merged map is the model's merge
// under: what the merge took for the resize's.
std::string OffsetThatGives(const Scenario& s, const MapFileContents& merged)
{
    const TileGrid& resized = s.Resized().Tiles;
    if (merged.Tiles.Width() != resized.Width() || merged.Tiles.Height() != resized.Height())
        return "";
    for (std::int32_t dx = -resized.Width(); dx <= resized.Width(); ++dx)
        for (std::int32_t dy = -resized.Height(); dy <= resized.Height(); ++dy)
            if ((dx != s.Dx || dy != s.Dy) && SameGrid(MergedAt(s, dx, dy).Map.Tiles, merged.Tiles))
                return "; the merged map is what offset " + std::to_string(dx) + "," + std::to_string(dy) + " gives";
    return "; no offset gives the merged map";
}

RunResult RunMerge(const Scenario& s)
{
    const std::string base = WriteToString(s.Base), ours = WriteToString(s.Ours), theirs = WriteToString(s.Theirs);
    const MemoryBytes baseBytes(base), oursBytes(ours), theirsBytes(theirs);
    StringSink sink;
    std::vector<MergeConflict> heard;
    MergeCounts counts;
    MergeOptions options;
    options.PreferTheirs = s.PreferTheirs;
    try {
        MapFileTarget target(sink);
        counts = MergeMaps({{baseBytes, "base.tlv"}, {oursBytes, "ours.tlv"}, {theirsBytes, "theirs.tlv"}}, options,
                           target, [&](const MergeConflict& conflict) { heard.push_back(conflict); });
    } catch (const std::exception& error) {
        return {Verdict::Wrong, std::string("the merge threw: ") + error.what()};
    }
    const MapReadResult merged = ReadFromString(sink.Bytes);
    if (merged.EarlyEnd)
        return {Verdict::Wrong, "the merged map ended early"};
    std::string heardText;
    for (std::size_t i = 0; i < heard.size() && i < 4; ++i)
        heardText += "\n  heard: a conflict of kind " + std::to_string(static_cast<int>(heard[i].What)) + " at "
            + std::to_string(heard[i].Place.X) + "," + std::to_string(heard[i].Place.Y);
    if (!heard.empty() && heard[0].What == MergeConflict::Kind::CannotTellWhere) {
        const MapFileContents& preferred = s.PreferTheirs ? s.Theirs : s.Ours;
        if (s.What == Kind::EditsOnly)
            return {Verdict::Wrong, "cannot tell on maps of one size" + heardText};
        if (heard.size() != 1 || heard[0].TheirsKept != s.PreferTheirs || counts.Conflicts != 1)
            return {Verdict::Wrong, "cannot tell, said otherwise than as the one whole-map conflict" + heardText};
        const std::string difference = FirstDifference(s, merged.Map, preferred);
        if (!difference.empty())
            return {Verdict::Wrong, "cannot tell, but the preferred side was not written whole: " + difference};
        return {Verdict::CannotTell, {}};
    }
    const Expected expected = MergedAt(s, s.Dx, s.Dy);
    const std::string difference = FirstDifference(s, merged.Map, expected.Map);
    if (!difference.empty())
        return {Verdict::Wrong, difference + OffsetThatGives(s, merged.Map) + heardText};
    if (counts.Conflicts != expected.Conflicts || heard.size() != expected.Conflicts)
        return {Verdict::Wrong, "conflicts: merge counted " + std::to_string(counts.Conflicts) + " and reported "
                                    + std::to_string(heard.size()) + ", expected "
                                    + std::to_string(expected.Conflicts) + heardText};
    return {Verdict::Exact, {}, expected.Conflicts};
}

struct Tally {
    int Runs = 0, Exact = 0, CannotTell = 0, Wrong = 0;
    int ExactWithConflicts = 0;
    int DesignedRuns = 0, DesignedCannotTell = 0;
};

} // namespace

// TALVOR_MERGE_SEED=N runs the one run a failure names; with
// TALVOR_MERGE_MAPS=FOLDER as well, its base.tlv, ours.tlv and theirs.tlv
// are written there, for `tlvtool merge` by hand. TALVOR_MERGE_RUNS=N runs
// seeds 1 to N, for a longer search than the suite's.
TEST(MergeResizeModel, MergeOfResizedMapsMatchesTheModel)
{
    unsigned first = 1, last = 4000;
    if (const char* runs = std::getenv("TALVOR_MERGE_RUNS"))
        last = static_cast<unsigned>(std::strtoul(runs, nullptr, 10));
    const char* one = std::getenv("TALVOR_MERGE_SEED");
    if (one)
        first = last = static_cast<unsigned>(std::strtoul(one, nullptr, 10));
    std::array<Tally, Kinds.size()> tallies {};
    int shown = 0;
    for (unsigned seed = first; seed <= last; ++seed) {
        const Scenario s = ScenarioMaker(seed).Make();
        if (one)
            std::cout << s.Describe() << "\n";
        if (const char* folder = std::getenv("TALVOR_MERGE_MAPS"); one && folder) {
            WriteFile(std::string(folder) + "/base.tlv", WriteToString(s.Base));
            WriteFile(std::string(folder) + "/ours.tlv", WriteToString(s.Ours));
            WriteFile(std::string(folder) + "/theirs.tlv", WriteToString(s.Theirs));
        }
        const RunResult result = RunMerge(s);
        Tally& tally = tallies[static_cast<std::size_t>(s.What)];
        ++tally.Runs;
        const bool designed = s.Looks == Look::Designed;
        tally.DesignedRuns += designed;
        switch (result.What) {
        case Verdict::Exact:
            ++tally.Exact;
            tally.ExactWithConflicts += result.Conflicts > 0;
            break;
        case Verdict::CannotTell:
            ++tally.CannotTell;
            tally.DesignedCannotTell += designed;
            break;
        case Verdict::Wrong:
            ++tally.Wrong;
            if (shown++ < 12)
                ADD_FAILURE() << s.Describe() << ":\n  " << result.Why;
        }
    }
    int wrong = 0, withConflicts = 0;
    for (const Kind kind : Kinds) {
        const Tally& tally = tallies[static_cast<std::size_t>(kind)];
        std::cout << "merge, " << KindName(kind) << ": " << tally.Runs << " runs, " << tally.Exact << " exact ("
                  << tally.ExactWithConflicts << " with cell conflicts), "
                  << tally.CannotTell << " cannot tell (" << tally.DesignedCannotTell << " of " << tally.DesignedRuns
                  << " on designed maps), " << tally.Wrong << " wrong\n";
        wrong += tally.Wrong;
        withConflicts += tally.ExactWithConflicts;
    }
    EXPECT_EQ(wrong, 0);
    // Both sides changing one cell, and changes to cells a resize cut, came up.
    if (!one) {
        EXPECT_GT(withConflicts, 200);
    }
    // A designed map keeps enough after its old ring is cleared to tell
    // where the resize put it.
    const Tally& cleanUp = tallies[static_cast<std::size_t>(Kind::ResizeAndCleanUp)];
    EXPECT_LE(cleanUp.DesignedCannotTell * 20, cleanUp.DesignedRuns);
    // So does a designed map resized twice, most of the time: the two
    // resizes' offsets added up are found from the cells, not only the
    // nine anchors'. (Where much of the map was cut, or its walls line up
    // under another offset too, not telling is right.)
    const Tally& twice = tallies[static_cast<std::size_t>(Kind::TwoResizes)];
    EXPECT_LE(twice.DesignedCannotTell * 2, twice.DesignedRuns);
}

// diff over generated resizes: the offset it prints is the one the resizes
// made, with the cells both maps hold compared under it, or it says it
// cannot tell.
TEST(MergeResizeModel, DiffFindsTheOffsetTheResizesMade)
{
    TempFolder folder;
    const std::string oldPath = folder.File("old.tlv"), newPath = folder.File("new.tlv");
    int found = 0, cannotTell = 0;
    for (unsigned seed = 1; seed <= 50; ++seed) {
        const Kind kind = seed % 5 == 0 ? Kind::ResizeAndCleanUp : seed % 2 ? Kind::OneResize : Kind::TwoResizes;
        Scenario s = ScenarioMaker(50000 + seed).Make(kind, seed % 10 == 7 ? Look::NearlyEmpty : Look::Designed);
        SCOPED_TRACE(s.Describe());
        WriteFile(oldPath, WriteToString(s.Base));
        WriteFile(newPath, WriteToString(s.Resized()));
        const ToolRun run = RunTool({"diff", "--json", "--limit", "0", oldPath, newPath});
        ASSERT_EQ(run.Status, 4) << run.Err;
        const std::vector<std::string> lines = Lines(run.Out);
        ASSERT_EQ(lines.size(), 2u) << run.Out;
        const nlohmann::json header = nlohmann::json::parse(lines[0]), counts = nlohmann::json::parse(lines[1]);
        ASSERT_TRUE(header.contains("offset")) << lines[0];
        const nlohmann::json& offset = header["offset"];
        if (offset.is_null()) {
            ++cannotTell;
            EXPECT_TRUE(counts["counts"]["cells_changed"].is_null()) << lines[1];
            continue;
        }
        ++found;
        EXPECT_EQ(offset["x"], s.Dx) << lines[0];
        EXPECT_EQ(offset["y"], s.Dy) << lines[0];
        // The cells both hold, compared where the resizes put OLD's.
        std::uint64_t compared = 0, changed = 0;
        const TileGrid &old = s.Base.Tiles, &now = s.Resized().Tiles;
        for (std::int32_t x = 0; x < old.Width(); ++x)
            for (std::int32_t y = 0; y < old.Height(); ++y)
                if (now.Contains(x + s.Dx, y + s.Dy)) {
                    ++compared;
                    changed += !(now.At(x + s.Dx, y + s.Dy) == old.At(x, y));
                }
        EXPECT_EQ(counts["counts"]["cells_compared"], compared) << lines[1];
        EXPECT_EQ(counts["counts"]["cells_changed"], changed) << lines[1];
    }
    std::cout << "diff: " << found + cannotTell << " resized maps, " << found << " offsets found, " << cannotTell
              << " cannot tell\n";
}
