// tlvtool merge and merge-git: three maps merged cell by cell, the way a
// team merges two designers' branches.
#include "support/GitRepo.h"
#include "support/MapTestSupport.h"
#include "support/PngTestSupport.h"
#include "support/ResizeModel.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace talvor;
using namespace talvor::test;

namespace {

using Edit = std::function<void(MapFileContents&)>;

// The map the designers start from: 30 x 20, two textures, a few things on it.
MapFileContents BaseMap()
{
    MapFileContents map;
    map.Name = "Arena";
    map.Textures = {"rock.bmp", "sand.bmp"};
    map.Tiles = TileGrid::CreateReset(30, 20);
    map.Tiles.At(4, 4).PowerType = 3;
    map.Tiles.At(4, 4).Power = true;
    map.Tiles.At(12, 9).Wall = true;
    map.Tiles.At(12, 9).TopTexture = 1;
    map.Tiles.At(20, 10).Spawn = true;
    return map;
}

MapFileContents Edited(const Edit& edit)
{
    MapFileContents map = BaseMap();
    if (edit)
        edit(map);
    return map;
}

Edit Cells(std::function<void(TileGrid&)> change)
{
    return [change](MapFileContents& map) { change(map.Tiles); };
}

Edit Both(Edit first, Edit second)
{
    return [first, second](MapFileContents& map) {
        first(map);
        second(map);
    };
}

TTile Wall(std::int32_t texture, bool indestructible = false)
{
    TTile wall;
    wall.Wall = true;
    wall.Indes = indestructible;
    wall.TopTexture = wall.NorthTexture = wall.SouthTexture = wall.EastTexture = wall.WestTexture = texture;
    return wall;
}

struct MergeCase {
    std::string What;
    Edit Ours, Theirs;
    Edit Result; // what the merge writes, from the base
    // The conflict lines, each after "PATH:" (a cell's) or "PATH: " (the header's).
    std::vector<std::string> Conflicts;
    Edit Base = nullptr; // another base than BaseMap(), which the other edits start from too
    bool PreferTheirs = false;
    std::string Offset = {}; // given to merge as --offset, to git's driver as TLVTOOL_MERGE_OFFSET
};

MapFileContents Edited(const MergeCase& c, const Edit& edit)
{
    MapFileContents map = Edited(c.Base);
    if (edit)
        edit(map);
    return map;
}

std::vector<MergeCase> SameSizeCases()
{
    auto spawn = [](std::int32_t x, std::int32_t y) { return Cells([=](TileGrid& g) { g.At(x, y).Spawn = true; }); };
    auto lava = [](std::int32_t x, std::int32_t y) { return Cells([=](TileGrid& g) { g.At(x, y).Lava = true; }); };
    auto addTexture = [](const char* name) { return [=](MapFileContents& m) { m.Textures.push_back(name); }; };
    auto textures = [](std::vector<std::string> names) {
        return [=](MapFileContents& m) { m.Textures = TextureList(names); };
    };
    // Three floor cells and no textures.
    const Edit bareBase = [](MapFileContents& m) {
        m.Textures = TextureList(std::vector<std::string> {});
        m.Tiles = TileGrid::CreateReset(3, 1);
        for (std::int32_t x = 0; x < 3; ++x)
            m.Tiles.At(x, 0) = TTile {};
        m.Tiles.At(2, 0).TopTexture = 4;
    };
    return {
        {"cells far apart", spawn(3, 3), lava(25, 15), Both(spawn(3, 3), lava(25, 15)), {}},
        // Cells on neighbouring lines of the file.
        {"the same column, the next row", spawn(10, 5), lava(10, 6), Both(spawn(10, 5), lava(10, 6)), {}},
        {"the end of one column and the start of the next", Cells([](TileGrid& g) { g.At(10, 19) = TTile {}; }),
         Cells([](TileGrid& g) { g.At(11, 0) = Wall(1, true); }), Cells([](TileGrid& g) {
             g.At(10, 19) = TTile {};
             g.At(11, 0) = Wall(1, true);
         }),
         {}},
        {"the first cell and the last", Cells([](TileGrid& g) { g.At(0, 0) = Wall(1); }),
         Cells([](TileGrid& g) { g.At(29, 19) = Wall(1); }),
         Cells([](TileGrid& g) { g.At(0, 0) = g.At(29, 19) = Wall(1); }), {}},
        {"one cell changed alike on both sides", lava(7, 7), lava(7, 7), lava(7, 7), {}},
        {"one cell changed differently", spawn(7, 7), Cells([](TileGrid& g) { g.At(7, 7) = Wall(1); }), spawn(7, 7),
         {"7,7: conflict: ours floor top=rock.bmp spawn, theirs wall top=sand.bmp north=sand.bmp south=sand.bmp "
          "east=sand.bmp west=sand.bmp, base floor top=rock.bmp"}},
        // Textures: THEIRS' new texture goes after OURS' and its cells follow it.
        {"each side adds a texture and paints with it",
         Both(addTexture("brick.bmp"), Cells([](TileGrid& g) {
                  g.At(9, 12) = Wall(0);
                  g.At(9, 12).TopTexture = g.At(9, 12).SouthTexture = 2;
              })),
         Both(addTexture("metal.bmp"), Cells([](TileGrid& g) { g.At(26, 17).TopTexture = 2; })),
         Both(textures({"rock.bmp", "sand.bmp", "brick.bmp", "metal.bmp"}), Cells([](TileGrid& g) {
                  g.At(9, 12) = Wall(0);
                  g.At(9, 12).TopTexture = g.At(9, 12).SouthTexture = 2;
                  g.At(26, 17).TopTexture = 3;
              })),
         {}},
        // BASE's cell on 2 names nothing; THEIRS' list names 2 again as
        // rock.bmp, which it holds at 0: the cell shows rock.bmp there, and
        // so must the merged map.
        {"a side adds a name its list already holds, where BASE's cells use that position", spawn(3, 3),
         addTexture("rock.bmp"), Both(spawn(3, 3), addTexture("rock.bmp")), {},
         Cells([](TileGrid& g) { g.At(8, 8).TopTexture = 2; })},
        {"both sides add the same texture",
         Both(textures({"rock.bmp", "sand.bmp", "wood.bmp", "brick.bmp"}), Cells([](TileGrid& g) { g.At(3, 3).TopTexture = 3; })),
         Both(addTexture("brick.bmp"), Cells([](TileGrid& g) { g.At(4, 5).TopTexture = 2; })),
         Both(textures({"rock.bmp", "sand.bmp", "wood.bmp", "brick.bmp"}), Cells([](TileGrid& g) {
                  g.At(3, 3).TopTexture = 3;
                  g.At(4, 5).TopTexture = 3;
              })),
         {}},
        {"a texture renamed on one side", textures({"rock.bmp", "dune.bmp"}), Cells([](TileGrid& g) { g.At(6, 6).TopTexture = 1; }),
         Both(textures({"rock.bmp", "dune.bmp"}), Cells([](TileGrid& g) { g.At(6, 6).TopTexture = 1; })), {}},
        {"a texture renamed differently", textures({"rock.bmp", "dune.bmp"}), textures({"rock.bmp", "beach.bmp"}),
         textures({"rock.bmp", "dune.bmp"}), {"conflict: texture 1: ours dune.bmp, theirs beach.bmp, base sand.bmp"}},
        {"a texture no cell uses removed", Both(textures({"rock.bmp"}), Cells([](TileGrid& g) { g.At(12, 9).TopTexture = 0; })),
         spawn(2, 2), Both(textures({"rock.bmp"}), Cells([](TileGrid& g) {
             g.At(12, 9).TopTexture = 0;
             g.At(2, 2).Spawn = true;
         })),
         {}},
        {"a texture removed on one side and used on the other",
         Both(textures({"rock.bmp"}), Cells([](TileGrid& g) { g.At(12, 9).TopTexture = 0; })),
         Cells([](TileGrid& g) { g.At(5, 6).TopTexture = 1; }), Cells([](TileGrid& g) {
             g.At(12, 9).TopTexture = 0;
             g.At(5, 6).TopTexture = 1;
         }),
         {"conflict: texture 1: ours (removed), theirs sand.bmp, base sand.bmp; merged cells use it, so the merged "
          "list keeps it"}},
        // OURS' list lost sand.bmp but (12,9) still uses it; THEIRS' new
        // texture must not take its place there.
        {"a cell left on a texture its side's list lost", textures({"rock.bmp"}),
         Both(addTexture("metal.bmp"), Cells([](TileGrid& g) { g.At(26, 17).TopTexture = 2; })),
         Both(addTexture("metal.bmp"), Cells([](TileGrid& g) { g.At(26, 17).TopTexture = 2; })),
         {"conflict: texture 1: ours (removed), theirs sand.bmp, base sand.bmp; merged cells use it, so the merged "
          "list keeps it"}},
        // THEIRS removes the last texture, OURS adds one after it: the
        // removal stands and OURS' new texture moves into its place, in the
        // cells OURS painted, in a cell BASE already had on that number (one
        // the three files share), and in a conflict kept as OURS has it.
        {"the last texture removed on one side, one added after it on the other",
         Both(addTexture("moss.bmp"), Cells([](TileGrid& g) { g.At(3, 3).TopTexture = 3; })),
         textures({"rock.bmp", "sand.bmp"}),
         Both(textures({"rock.bmp", "sand.bmp", "moss.bmp"}),
              Cells([](TileGrid& g) { g.At(3, 3).TopTexture = g.At(25, 15).TopTexture = 2; })),
         {}, Both(addTexture("clay.bmp"), Cells([](TileGrid& g) { g.At(25, 15).TopTexture = 3; }))},
        {"the same, with a cell both sides changed",
         Both(addTexture("moss.bmp"), Cells([](TileGrid& g) { g.At(3, 3).TopTexture = 3; })),
         Both(textures({"rock.bmp", "sand.bmp"}), lava(3, 3)),
         Both(textures({"rock.bmp", "sand.bmp", "moss.bmp"}), Cells([](TileGrid& g) { g.At(3, 3).TopTexture = 2; })),
         {"3,3: conflict: ours floor top=moss.bmp, theirs floor top=rock.bmp lava, base floor top=rock.bmp"},
         addTexture("clay.bmp")},
        {"the same, with a merged cell on the removed texture",
         Both(addTexture("moss.bmp"), Cells([](TileGrid& g) {
                  g.At(3, 3).TopTexture = 3;
                  g.At(5, 5).TopTexture = 2;
              })),
         textures({"rock.bmp", "sand.bmp"}), Both(addTexture("moss.bmp"), Cells([](TileGrid& g) {
                                                   g.At(3, 3).TopTexture = 3;
                                                   g.At(5, 5).TopTexture = 2;
                                               })),
         {"conflict: texture 2: ours clay.bmp, theirs (removed), base clay.bmp; merged cells use it, so the merged "
          "list keeps it"},
         addTexture("clay.bmp")},
        // BASE has no textures, and its cells use 0 (and one 4), which name
        // nothing. Each side names 0 differently: every cell either side
        // holds on 0 has changed, from nothing to that side's texture.
        {"each side names a texture BASE's cells use but its list lacks", textures({"wood.bmp"}),
         Both(textures({"brick.bmp"}), Cells([](TileGrid& g) { g.At(1, 0) = g.At(2, 0) = Wall(0); })),
         Both(textures({"wood.bmp", "brick.bmp"}), Cells([](TileGrid& g) { g.At(2, 0) = Wall(1); })),
         {"conflict: texture 0: ours wood.bmp, theirs brick.bmp, base (none)",
          "0,0: conflict: ours floor top=wood.bmp, theirs floor top=brick.bmp, base floor top=0",
          "1,0: conflict: ours floor top=wood.bmp, theirs wall top=brick.bmp north=brick.bmp south=brick.bmp "
          "east=brick.bmp west=brick.bmp, base floor top=0"},
         bareBase},
        {"the same, keeping theirs", textures({"wood.bmp"}),
         Both(textures({"brick.bmp"}), Cells([](TileGrid& g) { g.At(1, 0) = g.At(2, 0) = Wall(0); })),
         Both(textures({"wood.bmp", "brick.bmp"}), Cells([](TileGrid& g) {
                  g.At(0, 0).TopTexture = 1;
                  g.At(1, 0) = g.At(2, 0) = Wall(1);
              })),
         {"conflict: texture 0: ours wood.bmp, theirs brick.bmp, base (none)",
          "0,0: conflict: ours floor top=wood.bmp, theirs floor top=brick.bmp, base floor top=0",
          "1,0: conflict: ours floor top=wood.bmp, theirs wall top=brick.bmp north=brick.bmp south=brick.bmp "
          "east=brick.bmp west=brick.bmp, base floor top=0"},
         bareBase, true},
        // Named alike on both sides, or on one only: BASE's cells there show
        // that name, and what a side did not change stays.
        {"both sides name a texture BASE's cells use alike, one names another", textures({"wood.bmp"}),
         Both(textures({"wood.bmp", "brick.bmp"}), Cells([](TileGrid& g) { g.At(1, 0) = Wall(1); })),
         Both(textures({"wood.bmp", "brick.bmp"}), Cells([](TileGrid& g) { g.At(1, 0) = Wall(1); })), {}, bareBase},
        // The header.
        {"name on one side, capture-the-flag on the other", [](MapFileContents& m) { m.Name = "Arena2"; },
         [](MapFileContents& m) { m.CaptureTheFlag = true; },
         [](MapFileContents& m) {
             m.Name = "Arena2";
             m.CaptureTheFlag = true;
         },
         {}},
        {"the name changed differently", [](MapFileContents& m) { m.Name = "North"; },
         [](MapFileContents& m) { m.Name = "South"; }, [](MapFileContents& m) { m.Name = "North"; },
         {"conflict: name: ours North, theirs South, base Arena"}},
    };
}

// A resize as `tlvtool resize` makes it.
Edit Resized(std::int32_t width, std::int32_t height, std::int32_t dx, std::int32_t dy, bool ring)
{
    return [=](MapFileContents& map) { map.Tiles = ResizedGrid(map.Tiles, width, height, dx, dy, ring); };
}

std::vector<MergeCase> ResizeCases()
{
    auto lava = [](std::int32_t x, std::int32_t y) { return Cells([=](TileGrid& g) { g.At(x, y).Lava = true; }); };
    auto spawn = [](std::int32_t x, std::int32_t y) { return Cells([=](TileGrid& g) { g.At(x, y).Spawn = true; }); };
    std::vector<MergeCase> cases;
    // Every anchor, with and without the ring, on one side or the other: 34
    // x 17 cells (wider, lower). The resizing side also puts a spawn at
    // (16, 8); the other side's lava at (7, 7) moves with the old map.
    const struct {
        const char* Name;
        char Horizontal, Vertical; // s: start, m: middle, e: end
    } anchors[] = {{"nw", 's', 's'}, {"n", 'm', 's'}, {"ne", 'e', 's'}, {"w", 's', 'm'}, {"center", 'm', 'm'},
                   {"e", 'e', 'm'},  {"sw", 's', 'e'}, {"s", 'm', 'e'}, {"se", 'e', 'e'}};
    for (const auto& anchor : anchors) {
        for (const bool ring : {false, true}) {
            const std::int32_t dx = Placed(anchor.Horizontal, 30, 34), dy = Placed(anchor.Vertical, 20, 17);
            const Edit resize = Both(Resized(34, 17, dx, dy, ring), spawn(16, 8));
            const bool oursResize = cases.size() % 2 == 1;
            cases.push_back({std::string(anchor.Name) + (ring ? " --ring" : "") + ", resized by "
                                 + (oursResize ? "ours" : "theirs"),
                             oursResize ? resize : lava(7, 7), oursResize ? lava(7, 7) : resize,
                             Both(resize, lava(7 + dx, 7 + dy)), {}});
        }
    }
    const Edit shrinkRing = Resized(28, 18, -1, -1, true);
    cases.push_back({"an edit that lands on the new ring", lava(1, 5), shrinkRing,
                     Both(shrinkRing, Cells([](TileGrid& g) {
                              g.At(0, 4) = TTile {};
                              g.At(0, 4).Lava = true;
                          })),
                     {"0,4 (was 1,5): conflict: ours floor top=rock.bmp lava, theirs wall top=rock.bmp "
                      "north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp indestructible, base floor top=rock.bmp"}});
    cases.push_back({"the same, keeping theirs", lava(1, 5), shrinkRing, shrinkRing,
                     {"0,4 (was 1,5): conflict: ours floor top=rock.bmp lava, theirs wall top=rock.bmp "
                      "north=rock.bmp south=rock.bmp east=rock.bmp west=rock.bmp indestructible, base floor top=rock.bmp"},
                     nullptr, true});
    const Edit shrinkNw = Resized(25, 20, 0, 0, false);
    cases.push_back({"an edit in the cells the resize cut", Both(lava(27, 5), lava(3, 3)), shrinkNw,
                     Both(shrinkNw, lava(3, 3)),
                     {"27,5 (was 27,5): conflict: ours floor top=rock.bmp lava, theirs (cut by the resize), base floor "
                      "top=rock.bmp"}});
    const Edit growCenter = Resized(34, 24, 2, 2, true);
    cases.push_back({"both sides resized the same way", Both(growCenter, lava(9, 9)), Both(growCenter, spawn(27, 17)),
                     Both(growCenter, Both(lava(9, 9), spawn(27, 17))), {}});
    // Each side's new texture is number 2 in its own file: the same bytes,
    // different textures.
    auto paint = [](const char* texture) {
        return [=](MapFileContents& m) {
            m.Textures.push_back(texture);
            m.Tiles.At(11, 11).TopTexture = 2;
        };
    };
    cases.push_back({"both sides resized the same way, each painting with a texture of its own",
                     Both(growCenter, paint("brick.bmp")), Both(growCenter, paint("metal.bmp")),
                     Both(Both(growCenter, paint("brick.bmp")), [](MapFileContents& m) { m.Textures.push_back("metal.bmp"); }),
                     {"11,11 (was 9,9): conflict: ours floor top=brick.bmp, theirs floor top=metal.bmp, base floor "
                      "top=rock.bmp"}});
    // A cell only the resize made, painted with a texture the other side
    // removed: the merged list keeps it rather than give the cell the next.
    const Edit paintMade = Cells([](TileGrid& g) { g.At(1, 1).TopTexture = 1; });
    cases.push_back({"a cell the resize made uses a texture the other side removed",
                     [](MapFileContents& m) {
                         m.Textures = TextureList(std::vector<std::string> {"rock.bmp"});
                         m.Tiles.At(12, 9).TopTexture = 0;
                     },
                     Both(Both(growCenter, paintMade), [](MapFileContents& m) { m.Textures.push_back("metal.bmp"); }),
                     Both(Both(growCenter, paintMade), [](MapFileContents& m) {
                         m.Textures.push_back("metal.bmp");
                         m.Tiles.At(14, 11).TopTexture = 0;
                     }),
                     {"conflict: texture 1: ours (removed), theirs sand.bmp, base sand.bmp; merged cells use it, so "
                      "the merged list keeps it"}});
    // THEIRS removes the last texture; OURS adds one after it, and paints
    // with it a cell the resize made and a cell BASE had on that number
    // already: OURS' number moves into the removed one's place.
    const Edit addClay = [](MapFileContents& m) {
        m.Textures.push_back("clay.bmp");
        m.Tiles.At(25, 15).TopTexture = 3;
    };
    const Edit mossMade = Both([](MapFileContents& m) { m.Textures.push_back("moss.bmp"); },
                               Cells([](TileGrid& g) { g.At(1, 1).TopTexture = 3; }));
    const Edit clayRemoved = [](MapFileContents& m) {
        m.Textures = TextureList(std::vector<std::string> {"rock.bmp", "sand.bmp"});
    };
    const Edit mossMoved = Both(Both(growCenter, clayRemoved), [](MapFileContents& m) {
        m.Textures.push_back("moss.bmp");
        m.Tiles.At(1, 1).TopTexture = m.Tiles.At(27, 17).TopTexture = 2;
    });
    cases.push_back({"a texture added after one the other side removed, in a cell the resize made",
                     Both(growCenter, mossMade), clayRemoved, mossMoved, {}, addClay});
    cases.push_back({"the same, both sides resized the same way", Both(growCenter, mossMade),
                     Both(growCenter, clayRemoved), mossMoved, {}, addClay});
    cases.push_back({"both sides resized differently", Both(growCenter, lava(9, 9)),
                     Both(Resized(34, 24, 0, 0, true), spawn(27, 17)), Both(growCenter, lava(9, 9)),
                     {"conflict: size: ours 34 x 24 (anchor center), theirs 34 x 24 (anchor nw), base 30 x 20; ours "
                      "written as it is"}});
    // A map of nothing but floor: every anchor fits as well as any other.
    const Edit allFloor = Cells([](TileGrid& g) {
        for (std::size_t i = 0; i < g.CellCount(); ++i)
            g.Data()[i] = TTile {};
    });
    const Edit growNw = Resized(32, 22, 0, 0, false);
    cases.push_back({"nothing tells where the resize put the map", lava(5, 5), growNw, lava(5, 5),
                     {"conflict: cannot tell where the resize put the old map; ours written as it is"}, allFloor});
    // A plain map with one thing on it, shrunk about the centre: the
    // resizing side then erases the thing, which leaves the west anchor
    // agreeing with BASE on every cell it compares, and the centre on all
    // but one. One cell tells nothing; the spawn must not land at 9,3.
    const Edit shrinkCenter = Resized(16, 20, Placed('m', 30, 16), 0, true);
    cases.push_back({"a thing erased after the resize makes no other anchor fit",
                     Both(shrinkCenter, Cells([](TileGrid& g) { g.At(8, 10) = TTile {}; })), spawn(9, 3),
                     Both(shrinkCenter, Cells([](TileGrid& g) { g.At(8, 10) = TTile {}; })),
                     {"conflict: cannot tell where the resize put the old map; ours written as it is"},
                     [](MapFileContents& m) {
                         m.Tiles = TileGrid::CreateReset(30, 20);
                         m.Tiles.At(15, 10).Lava = true;
                     }});
    // A map one cell wide grown to three: the centre compares the new
    // column with the old, the west and east anchors compare nothing (the
    // old column lies on the ring or beyond), so nothing rules them out.
    cases.push_back({"an anchor that compares no cell is not ruled out", Resized(3, 5, 0, 0, false), spawn(0, 2),
                     Resized(3, 5, 0, 0, false),
                     {"conflict: cannot tell where the resize put the old map; ours written as it is"},
                     [](MapFileContents& m) {
                         m.Tiles = TileGrid::CreateReset(1, 5);
                         for (std::size_t i = 0; i < m.Tiles.CellCount(); ++i)
                             m.Tiles.Data()[i] = TTile {};
                         m.Tiles.At(0, 4).Ice = true;
                     }});
    cases.push_back({"unless the offset is given", lava(5, 5), growNw, Both(growNw, lava(5, 5)), {}, allFloor, false,
                     "0,0"});
    // Two resizes on one side give an offset no anchor gives: shrunk about
    // the centre with the ring, then grown from the north-west corner with
    // the ring, -1,-1 in all. The lava two cells west of the wall at 12,9
    // stays two cells west of it.
    const Edit twice = Both(Resized(29, 19, Placed('m', 30, 29), Placed('m', 20, 19), true), Resized(31, 21, 0, 0, true));
    cases.push_back({"resized twice", lava(10, 9), twice, Both(twice, lava(9, 8)), {}});
    cases.push_back({"resized twice, by ours", twice, lava(10, 9), Both(twice, lava(9, 8)), {}});
    // Grown about the centre, the old border opened (its ring walls made
    // floor) and a cell painted; the other designer moved the spawn and
    // poured lava on the old map.
    const Edit grownOpen = Both([](MapFileContents& m) { m.Tiles = MovedRingGrid(m.Tiles, 40, 24, 5, 2); },
                                Cells([](TileGrid& g) { g.At(30, 15).TopTexture = 1; }));
    auto movedSpawn = [](std::int32_t x, std::int32_t y) {
        return Cells([=](TileGrid& g) {
            g.At(x, y).Spawn = false;
            g.At(x + 1, y).Spawn = true;
        });
    };
    cases.push_back({"grown, the old border opened and repainted", Both(movedSpawn(20, 10), lava(7, 7)), grownOpen,
                     Both(grownOpen, Both(movedSpawn(25, 12), lava(12, 9))), {}});
    // BASE has no textures, so its cells use a position both sides then
    // named, each differently: OURS' cells are wood.bmp now, THEIRS' brick.bmp.
    // OURS has changed every cell by name, so where the resize put them matters.
    const Edit noTextures = Both(allFloor, [](MapFileContents& m) { m.Textures = TextureList(); });
    cases.push_back({"each side names BASE's texture 0 differently, and one resized",
                     [](MapFileContents& m) { m.Textures = {"wood.bmp"}; },
                     Both(Both(growNw, [](MapFileContents& m) { m.Textures = {"brick.bmp"}; }),
                          Cells([](TileGrid& g) { g.At(3, 3) = Wall(0); })),
                     [](MapFileContents& m) { m.Textures = {"wood.bmp"}; },
                     {"conflict: cannot tell where the resize put the old map; ours written as it is"}, noTextures});
    cases.push_back({"which does not matter when the other side changed no cell",
                     [](MapFileContents& m) { m.Name = "Renamed"; }, growNw,
                     Both(growNw, [](MapFileContents& m) { m.Name = "Renamed"; }), {}, allFloor});
    return cases;
}

// The lines of a report that name conflicts, each after the map's name and
// the colon that follows it (and a space after that, for the header's).
std::vector<std::string> ConflictLines(const std::string& text, const std::string& shown)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (line.find("conflict: ") == std::string::npos || line.rfind(shown + ":", 0) != 0)
            continue;
        line.erase(0, shown.size() + 1);
        if (!line.empty() && line[0] == ' ')
            line.erase(0, 1);
        lines.push_back(line);
    }
    return lines;
}

void ExpectMap(const std::string& path, const MapFileContents& expected)
{
    const MapReadResult read = LoadMapFromPath(path);
    EXPECT_FALSE(read.EarlyEnd);
    EXPECT_EQ(read.Map.Name, expected.Name);
    EXPECT_EQ(read.Map.CaptureTheFlag, expected.CaptureTheFlag);
    EXPECT_EQ(std::vector<std::string>(read.Map.Textures.begin(), read.Map.Textures.end()),
              std::vector<std::string>(expected.Textures.begin(), expected.Textures.end()));
    ASSERT_EQ(read.Map.Tiles.Width(), expected.Tiles.Width());
    ASSERT_EQ(read.Map.Tiles.Height(), expected.Tiles.Height());
    for (std::int32_t x = 0; x < expected.Tiles.Width(); ++x)
        for (std::int32_t y = 0; y < expected.Tiles.Height(); ++y)
            EXPECT_TRUE(read.Map.Tiles.At(x, y) == expected.Tiles.At(x, y)) << "cell " << x << "," << y;
}

void RunThroughMerge(const MergeCase& c)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv"),
                      out = folder.File("out.tlv");
    WriteFile(base, WriteToString(Edited(c.Base)));
    WriteFile(ours, WriteToString(Edited(c, c.Ours)));
    WriteFile(theirs, WriteToString(Edited(c, c.Theirs)));
    std::vector<std::string> args = {"merge", base, ours, theirs, "-o", out};
    if (c.PreferTheirs)
        args.insert(args.end(), {"--prefer", "theirs"});
    if (!c.Offset.empty())
        args.insert(args.end(), {"--offset", c.Offset});
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.Status, c.Conflicts.empty() ? 0 : 1) << run.Err << run.Out;
    EXPECT_EQ(ConflictLines(run.Out, out), c.Conflicts) << run.Out;
    EXPECT_NE(run.Out.find(out + ": merged: "), std::string::npos) << run.Out;
    ExpectMap(out, Edited(c, c.Result));
}

// Two designers on two branches, then `git merge`, with the README's setup.
void RunThroughGit(const MergeCase& c)
{
    const GitRepo repo;
    repo.UseTlvtool();
    const std::string arena = repo.File("arena.tlv");
    WriteFile(arena, WriteToString(Edited(c.Base)));
    ASSERT_TRUE(repo.Commit("the arena"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "-b", "theirs"}).Status, 0);
    WriteFile(arena, WriteToString(Edited(c, c.Theirs)));
    ASSERT_TRUE(repo.Commit("their change"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "main"}).Status, 0);
    WriteFile(arena, WriteToString(Edited(c, c.Ours)));
    ASSERT_TRUE(repo.Commit("our change"));
    std::vector<std::string> environment;
    if (!c.Offset.empty())
        environment.push_back("TLVTOOL_MERGE_OFFSET=" + c.Offset);
    const ToolRun merge = repo.GitWith(environment, {"merge", "--no-edit", "theirs"});
    EXPECT_EQ(merge.Status, c.Conflicts.empty() ? 0 : 1) << merge.Out << merge.Err;
    EXPECT_EQ(ConflictLines(merge.Out + merge.Err, "arena.tlv"), c.Conflicts) << merge.Out << merge.Err;
    ExpectMap(arena, Edited(c, c.Result));
    const ToolRun status = repo.Git({"status", "--porcelain"});
    EXPECT_EQ(status.Out, c.Conflicts.empty() ? "" : "UU arena.tlv\n");
}

} // namespace

TEST(TlvtoolMerge, TableOfCasesThroughMerge)
{
    for (const MergeCase& c : SameSizeCases()) {
        SCOPED_TRACE(c.What);
        RunThroughMerge(c);
    }
}

TEST(TlvtoolMerge, TableOfCasesThroughGitMerge)
{
    for (const MergeCase& c : SameSizeCases()) {
        SCOPED_TRACE(c.What);
        if (!c.PreferTheirs)
            RunThroughGit(c);
    }
}

// A conflict keeps THEIRS' cell with --prefer theirs; --png frames the
// conflicting cells only; OUT may be OURS.
TEST(TlvtoolMerge, PreferTheirsConflictImageAndOutputOverOurs)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv"),
                      out = folder.File("out.tlv"), png = folder.File("c.png");
    const Edit oursEdit = Cells([](TileGrid& g) {
        g.At(7, 7).Spawn = true;
        g.At(2, 2).Lava = true;
    });
    const Edit theirsEdit = Cells([](TileGrid& g) { g.At(7, 7) = Wall(1); });
    WriteFile(base, WriteToString(BaseMap()));
    WriteFile(ours, WriteToString(Edited(oursEdit)));
    WriteFile(theirs, WriteToString(Edited(theirsEdit)));
    ToolRun run = RunTool({"merge", base, ours, theirs, "-o", out, "--prefer", "theirs", "--png", png});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Out.find(out + ": merged: 1 cell from ours, 0 from theirs, 0 changed alike on both sides; 1 "
                                 "conflict, theirs kept\n"),
              std::string::npos)
        << run.Out;
    ExpectMap(out, Edited(Both(oursEdit, theirsEdit)));

    // 30 x 20 cells: 8 pixels a cell, marks 2 pixels wide.
    const RgbImage image = ReadPng(png);
    ASSERT_EQ(image.Width, 30 * 8);
    auto pixel = [&](int x, int y) { return PixelAt(image, x, y); };
    const Rgb magenta {255, 0, 255};
    EXPECT_EQ(pixel(7 * 8 + 1, 7 * 8 + 4), magenta);     // the conflict's frame
    EXPECT_EQ(pixel(7 * 8 + 4, 7 * 8 + 4), (Rgb {192, 192, 192})); // inside it, THEIRS' wall
    EXPECT_NE(pixel(2 * 8 + 1, 2 * 8 + 4), magenta);     // a cell only OURS changed

    run = RunTool({"merge", base, ours, theirs, "-o", ours});
    EXPECT_EQ(run.Status, 1) << run.Err;
    ExpectMap(ours, Edited(oursEdit));
}

// A file that is not a map, or that ended early, is refused and nothing is
// written, through merge and through git.
TEST(TlvtoolMerge, RefusedMapsWriteNothing)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv"),
                      out = folder.File("out.tlv");
    const std::string baseText = WriteToString(BaseMap());
    WriteFile(base, baseText);
    WriteFile(ours, baseText);
    WriteFile(theirs, "<<<<<<< HEAD\r\n" + baseText);
    ToolRun run = RunTool({"merge", base, ours, theirs, "-o", out});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(theirs + "\": the file holds a text merge's conflict markers at line 1 "), std::string::npos)
        << run.Err;
    EXPECT_EQ(folder.Entries().size(), 3u);
    WriteFile(theirs, baseText.substr(0, baseText.size() - 100));
    run = RunTool({"merge", base, ours, theirs, "-o", out});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(theirs + "\": it ended after 594 of 600 cells, and a merge would take the cells it lacks"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(folder.Entries().size(), 3u);
    // The image never replaces a map.
    WriteFile(theirs, baseText);
    EXPECT_EQ(RunTool({"merge", base, ours, theirs, "-o", out, "--png", base}).Status, 2);
    EXPECT_EQ(ReadFile(base), baseText);
    // Nor the merged map, which is not there yet to compare with.
    run = RunTool({"merge", base, ours, theirs, "-o", out, "--png", out});
    EXPECT_EQ(run.Status, 2) << run.Out;
    EXPECT_NE(run.Err.find("it is where the merged map is written"), std::string::npos) << run.Err;
    EXPECT_EQ(folder.Entries().size(), 3u);
    // The sides resized differently, so the merge keeps OURS whole; THEIRS
    // ended early all the same.
    const std::string grown = WriteToString(Edited(Resized(32, 22, 1, 1, false)));
    WriteFile(ours, WriteToString(Edited(Resized(34, 24, 2, 2, true))));
    WriteFile(theirs, grown.substr(0, grown.size() - 100));
    run = RunTool({"merge", base, ours, theirs, "-o", out});
    EXPECT_EQ(run.Status, 2) << run.Out;
    EXPECT_NE(run.Err.find(theirs + "\": it ended after 699 of 704 cells"), std::string::npos) << run.Err;
    EXPECT_EQ(folder.Entries().size(), 3u);
    // A BASE that declares the largest map and holds one cell is refused
    // at once, however small the sides (no grid of its size is made).
    WriteFile(base, "Huge\r\n9999\r\n9999\r\n0\r\n\r\n0\r\n\r\n1\t0\t0\t0\t0\t0\t0\t1\r\n");
    WriteFile(ours, WriteToString(MapFileContents {"Small", {}, false, TileGrid::CreateReset(8, 8)}));
    for (const std::int32_t height : {8, 9}) {
        WriteFile(theirs, WriteToString(MapFileContents {"Small", {}, false, TileGrid::CreateReset(8, height)}));
        run = RunTool({"merge", base, ours, theirs, "-o", out});
        EXPECT_EQ(run.Status, 2) << run.Out;
        EXPECT_NE(run.Err.find(base + "\": it ended after 1 of 99980001 cells"), std::string::npos) << run.Err;
        EXPECT_EQ(folder.Entries().size(), 3u);
    }
    WriteFile(base, baseText);
    // A given offset is two numbers in range.
    for (const char* offset : {"1", "1,x", "20000,0", "0,-20000", ""}) {
        run = RunTool({"merge", base, ours, theirs, "-o", out, "--offset", offset});
        EXPECT_EQ(run.Status, 1) << offset;
        EXPECT_NE(run.Err.find("--offset takes DX,DY"), std::string::npos) << run.Err;
    }
    WriteFile(ours, baseText);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"merge", base, ours, theirs}, {"merge", base, ours, "-o", out}, {"merge", base, ours, theirs, "-o", out, "--prefer", "mine"},
             {"merge", base, ours, theirs, "-o", out, "--png"}, {"merge-git", base, ours, theirs}}) {
        run = RunTool(args);
        EXPECT_EQ(run.Status, 1) << args.back();
        EXPECT_NE(run.Err.find("Try 'tlvtool merge"), std::string::npos) << run.Err;
    }

    // git hands the driver what a text merge once left in THEIRS' branch.
    const GitRepo repo;
    repo.UseTlvtool();
    const std::string arena = repo.File("arena.tlv");
    WriteFile(arena, baseText);
    ASSERT_TRUE(repo.Commit("the arena"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "-b", "theirs"}).Status, 0);
    WriteFile(arena, "<<<<<<< HEAD\r\n" + baseText);
    ASSERT_TRUE(repo.Commit("a bad merge"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "main"}).Status, 0);
    const std::string oursText = WriteToString(Edited(Cells([](TileGrid& g) { g.At(3, 3).Ice = true; })));
    WriteFile(arena, oursText);
    ASSERT_TRUE(repo.Commit("ice"));
    const ToolRun merge = repo.Git({"merge", "--no-edit", "theirs"});
    EXPECT_EQ(merge.Status, 1);
    EXPECT_NE(merge.Err.find("\"arena.tlv (theirs)\": the file holds a text merge's conflict markers at line 1 (git "
                             "merged it as text; run \"tlvtool git-setup\" once in this clone, then \"git checkout "
                             "-m\" on the map's path to merge it again as a map)"),
              std::string::npos)
        << merge.Err;
    EXPECT_EQ(ReadFile(arena), oursText);
    EXPECT_EQ(repo.Git({"status", "--porcelain"}).Out, "UU arena.tlv\n");
}

// git gives an empty BASE when both branches added the map.
TEST(TlvtoolMerge, BothSidesAddedTheMap)
{
    TempFolder folder;
    const std::string empty = folder.File("empty.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv"),
                      out = folder.File("out.tlv");
    WriteFile(empty, "");
    WriteFile(ours, WriteToString(BaseMap()));
    WriteFile(theirs, WriteToString(BaseMap()));
    ToolRun run = RunTool({"merge", empty, ours, theirs, "-o", out});
    EXPECT_EQ(run.Status, 0) << run.Err << run.Out;
    ExpectMap(out, BaseMap());
    WriteFile(theirs, WriteToString(Edited(Cells([](TileGrid& g) { g.At(5, 5).Lava = true; }))));
    run = RunTool({"merge", empty, ours, theirs, "-o", out});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(ConflictLines(run.Out, out),
              (std::vector<std::string>{"5,5: conflict: ours floor top=rock.bmp, theirs floor top=rock.bmp lava, base (none)",
                                        "conflict: both sides added this map, differently; ours written as it is"}));
    ExpectMap(out, BaseMap());
}

TEST(TlvtoolMerge, ResizesThroughMerge)
{
    for (const MergeCase& c : ResizeCases()) {
        SCOPED_TRACE(c.What);
        RunThroughMerge(c);
    }
}

// The guide's way out when a merge cannot tell where a resize put the old
// map: the offset given to the driver for one run, by `git checkout -m`.
TEST(TlvtoolMerge, GivenOffsetInGitAfterACannotTell)
{
    const GitRepo repo;
    repo.UseTlvtool();
    const std::string arena = repo.File("arena.tlv");
    MapFileContents plain = BaseMap();
    for (std::size_t i = 0; i < plain.Tiles.CellCount(); ++i)
        plain.Tiles.Data()[i] = TTile {};
    WriteFile(arena, WriteToString(plain));
    ASSERT_TRUE(repo.Commit("a plain arena"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "-b", "theirs"}).Status, 0);
    MapFileContents grown {plain.Name, plain.Textures, false, ResizedGrid(plain.Tiles, 34, 24, 2, 2, true)};
    WriteFile(arena, WriteToString(grown));
    ASSERT_TRUE(repo.Commit("grown"));
    ASSERT_EQ(repo.Git({"checkout", "-q", "main"}).Status, 0);
    MapFileContents lava {plain.Name, plain.Textures, false, plain.Tiles.Clone()};
    lava.Tiles.At(5, 5).Lava = true;
    WriteFile(arena, WriteToString(lava));
    ASSERT_TRUE(repo.Commit("lava"));
    const ToolRun merge = repo.Git({"merge", "--no-edit", "theirs"});
    EXPECT_EQ(merge.Status, 1);
    EXPECT_NE(merge.Out.find("arena.tlv: conflict: cannot tell where the resize put the old map"), std::string::npos)
        << merge.Out;
    // A bad offset is refused and leaves the conflict as it was.
    ToolRun again = repo.GitWith({"TLVTOOL_MERGE_OFFSET=2"}, {"checkout", "-m", "arena.tlv"});
    EXPECT_NE(again.Err.find("TLVTOOL_MERGE_OFFSET takes DX,DY"), std::string::npos) << again.Err;
    EXPECT_EQ(repo.Git({"status", "--porcelain"}).Out, "UU arena.tlv\n");
    again = repo.GitWith({"TLVTOOL_MERGE_OFFSET=2,2"}, {"checkout", "-m", "arena.tlv"});
    EXPECT_EQ(again.Status, 0) << again.Out << again.Err;
    MapFileContents merged {grown.Name, grown.Textures, false, grown.Tiles.Clone()};
    merged.Tiles.At(7, 7).Lava = true;
    ExpectMap(arena, merged);
    EXPECT_TRUE(repo.Commit("merged"));
}

TEST(TlvtoolMerge, ResizesThroughGitMerge)
{
    for (const MergeCase& c : ResizeCases()) {
        SCOPED_TRACE(c.What);
        if (!c.PreferTheirs)
            RunThroughGit(c);
    }
}

// A plain arena with one thing on it, four power-ups in a square. THEIRS
// grows it by four columns in the east (the old map moves 4,0), then moves
// the square one cell east: the only distinctive cells now say 5,0. One
// moved thing cannot tell where the resize put the map, so OURS' spawn must
// not be placed by it (at 15,10 rather than 14,10, with nothing said).
TEST(TlvtoolMerge, OneMovedThingDoesNotPlaceTheOtherSidesChanges)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv"),
                      out = folder.File("out.tlv");
    MapFileContents plain;
    plain.Name = "Arena";
    plain.Textures = {"rock.bmp"};
    plain.Tiles = TileGrid::CreateReset(20, 15);
    const std::pair<std::int32_t, std::int32_t> square[] = {{5, 5}, {6, 5}, {5, 6}, {6, 6}};
    std::int32_t kind = 1;
    for (const auto& [x, y] : square) {
        plain.Tiles.At(x, y).PowerType = kind++;
        plain.Tiles.At(x, y).Power = true;
    }
    WriteFile(base, WriteToString(plain));
    MapFileContents spawn {plain.Name, plain.Textures, false, plain.Tiles.Clone()};
    spawn.Tiles.At(10, 10).Spawn = true;
    WriteFile(ours, WriteToString(spawn));
    MapFileContents grown {plain.Name, plain.Textures, false, ResizedGrid(plain.Tiles, 24, 15, 4, 0, false)};
    for (std::int32_t x : {10, 9})
        for (std::int32_t y : {5, 6}) {
            grown.Tiles.At(x + 1, y) = grown.Tiles.At(x, y);
            grown.Tiles.At(x, y) = TTile {};
        }
    WriteFile(theirs, WriteToString(grown));
    const ToolRun run = RunTool({"merge", base, ours, theirs, "-o", out});
    EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
    EXPECT_EQ(ConflictLines(run.Out, out),
              (std::vector<std::string>{"conflict: cannot tell where the resize put the old map; ours written as it is"}))
        << run.Out;
}

// --offset says where the side that resized holds BASE; where neither side
// changed the map's size (two resizes that end at BASE's size still move
// it), the merge must not go on as if it had not been given.
TEST(TlvtoolMerge, GivenOffsetIsNotIgnoredForMapsOfOneSize)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv"), ours = folder.File("ours.tlv"), theirs = folder.File("theirs.tlv"),
                      out = folder.File("out.tlv");
    const MapFileContents map = BaseMap();
    WriteFile(base, WriteToString(map));
    MapFileContents spawn {map.Name, map.Textures, false, map.Tiles.Clone()};
    spawn.Tiles.At(10, 10).Spawn = true;
    WriteFile(ours, WriteToString(spawn));
    // Grown by a column in the east, then cut back by one in the east: the
    // map moved one cell east.
    MapFileContents moved {map.Name, map.Textures, false,
                           ResizedGrid(ResizedGrid(map.Tiles, 31, 20, 1, 0, false), 30, 20, 0, 0, false)};
    WriteFile(theirs, WriteToString(moved));
    const ToolRun run = RunTool({"merge", base, ours, theirs, "-o", out, "--offset", "1,0"});
    EXPECT_NE((run.Out + run.Err).find("--offset"), std::string::npos) << run.Out << run.Err;
}

// The given offset's range holds for the most negative number too (its
// magnitude does not fit the number it was read into).
TEST(TlvtoolMerge, GivenOffsetOutOfRangeIsRefused)
{
    TempFolder folder;
    const std::string base = folder.File("base.tlv"), theirs = folder.File("theirs.tlv"), out = folder.File("out.tlv");
    const MapFileContents map = BaseMap();
    WriteFile(base, WriteToString(map));
    WriteFile(theirs, WriteToString(MapFileContents {map.Name, map.Textures, false,
                                                     ResizedGrid(map.Tiles, 32, 20, 2, 0, true)}));
    for (const char* offset : {"-2147483648,0", "0,-2147483648"}) {
        SCOPED_TRACE(offset);
        const ToolRun run = RunTool({"merge", base, base, theirs, "-o", out, "--offset", offset});
        EXPECT_NE(run.Err.find("--offset takes DX,DY"), std::string::npos) << run.Out << run.Err;
        EXPECT_FALSE(std::ifstream(out).good());
    }
}
