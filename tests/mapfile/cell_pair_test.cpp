// Two maps read side by side: MapCellPair and ChangedCellWalk against each
// file read alone, on generated pairs of files that differ in every way a
// file can (a cell, a byte, a line break, white space, the end, the header).
#include "mapfile/ChangedCells.h"
#include "mapfile/MapCellGroup.h"
#include "mapfile/MapCellPair.h"
#include "support/MapTestSupport.h"
#include "support/ReadAlone.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>

using namespace talvor;
using namespace talvor::test;

namespace {

// Meaningful only once the stream has been read through without a refusal, so callers check the
// error first. It uses EXPECT, not ASSERT, so one failure still shows the other two values, and
// `which` tells the files apart.
void ExpectSameEnd(const MapCellStream& stream, const ReadAlone& alone, const char* which)
{
    EXPECT_EQ(stream.EndedEarly(), alone.Ended) << which;
    EXPECT_EQ(stream.CellsRead(), alone.Read) << which;
    EXPECT_EQ(stream.PartialCell(), alone.Partial) << which;
}

// The full name in the body picks the support function instead of this wrapper. An empty result
// makes the tests skip the round.
std::optional<ReadAlone> ReadAloneFrom(const std::string& text, const std::string& path)
{
    return talvor::test::ReadAloneFrom(MemoryBytes(text), path);
}

// Pairs of files: a generated map and the same with a few changes.
class PairMaker {
public:
    // The seed is fixed per test, so each run makes the same files and a failing round can be
    // repeated.
    explicit PairMaker(unsigned seed) : Random(seed) {}

    // The first is used as OLD, the second as NEW.
    std::pair<std::string, std::string> Next()
    {
        std::vector<std::string> files = Files(2);
        return {files[0], files[1]};
    }

    // `count` copies of a generated map, each with a few changes of its own
    // (the first with fewer).
    std::vector<std::string> Files(std::size_t count)
    {
        // `count` must be at least 2, because the choice of file below takes a remainder by `count
        // - 1`.
        MapFileContents map;
        map.Name = "Pair";
        map.Textures = {"a.bmp", "b.bmp"};
        // Sides run from 1 to 30, so a map has between 1 and 900 cells.
        const auto width = static_cast<std::int32_t>(1 + Random() % 30);
        const auto height = static_cast<std::int32_t>(1 + Random() % 30);
        map.Tiles = Random() % 2 ? RandomStorableGrid(width, height, static_cast<unsigned>(Random())) : TileGrid::CreateReset(width, height);
        std::vector<std::string> files(count, WriteToString(map));
        // Offset of the first cell byte: the blank line after the last texture, plus its four
        // bytes. It is taken once, before any change, while the copies are still alike.
        const std::size_t cells = files[0].find("\r\n\r\n", files[0].find("b.bmp")) + 4;
        // Zero to four changes in total, so some rounds compare identical files. With two files
        // the second gets about two thirds of the changes; with three files each gets about a
        // third.
        for (auto k = 0u, changes = static_cast<unsigned>(Random() % 5); k < changes; ++k)
            Change(files[Random() % 3 == 0 ? 0 : 1 + Random() % (count - 1)], cells);
        return files;
    }

private:
    void Change(std::string& text, std::size_t cells)
    {
        // An earlier change may have cut the file down to its header. Without this check the
        // remainder below could be taken by zero, or the subtraction could wrap around.
        if (text.size() <= cells + 1)
            return;
        // Lies between `cells` and the last byte, so `text[at]` exists.
        const std::size_t at = cells + Random() % (text.size() - cells);
        static const char bytes[] = {'0', '1', '7', ' ', '\t', '\n', '\r', '-', 'x', '\0'};
        const char byte = bytes[Random() % sizeof bytes];
        // Cases 0 to 6 come up once in nine each; the default takes both 7 and 8.
        switch (Random() % 9) {
        case 0: text[at] = byte; break;
        case 1: text.insert(at, 1, byte); break;
        case 2: text.erase(at, 1 + Random() % 3); break;
        case 3: text.resize(at); break;                             // an early end
        case 4: text.insert(at, std::string(1 + Random() % 300, ' ')); break; // a long run of white space
        // Four bytes become five or one, so the cells shift by +1 or -3. `cells` is not adjusted,
        // so later changes to this copy count from the old offset.
        case 5: text.replace(0, 4, Random() % 2 ? "Other" : "P"); break;     // the cells move
        case 6:                                                     // a line's last field grows, often the last line's
            // One time in three the search starts three bytes before the end, which reaches the
            // final line break of a file ending in "\r\n". The byte goes in before the '\r', so it
            // joins the line's last field.
            if (const std::size_t end = text.find('\r', Random() % 3 ? at : text.size() - 3); end != std::string::npos)
                text.insert(end, 1, byte);
            break;
        default: {                                                  // another whole cell line
            // If `at` is itself on a '\n', the line after it is the one replaced. When nothing is
            // found, `line + 1` wraps to 0, which is harmless because `line` is tested before the
            // replacement.
            const std::size_t line = text.rfind('\n', at);
            const std::size_t end = text.find('\r', line + 1);
            // The last condition keeps header lines out. The new line starts with 1 and has eight
            // fields, or with 0 and has ten, so a cell can change its kind as well as its values.
            if (line != std::string::npos && end != std::string::npos && line + 1 >= cells)
                text.replace(line + 1, end - line - 1, Random() % 2 ? "1\t12\t3\t4\t5\t6\t1\t0" : "0\t0\t17\t1\t0\t1\t0\t0\t1\t0");
        }
        }
    }
    // All choices draw from this one generator, so adding or removing a draw changes every file
    // made after it.
    std::mt19937 Random;
};

// Rounds take these in turn by `round % 4`: round 5 runs with the second entry.
const MapCellPair::Tuning Tunings[] = {
    {1, 0, 1, 1},       // every equal byte counts, parse up to the difference, two threads always
    {1, 6, 1, 1u << 20}, // a cell close to a difference is parsed twice, one thread
    {24, 40, 3, 2},
    {},                 // as diff uses it
};

} // namespace

TEST(MapCellPair, ReadsEveryPairAsEachFileReadsAlone)
{
    PairMaker maker(7);
    for (int round = 0; round < 3000; ++round) {
        const auto [oldText, newText] = maker.Next();
        const std::optional<ReadAlone> old = ReadAloneFrom(oldText, "old.tlv"), now = ReadAloneFrom(newText, "new.tlv");
        // Also skips an OLD that gave neither a cell nor a refusal.
        if (!old || !now || old->Cells.size() + (old->Error.empty() ? 0 : 1) == 0)
            continue;
        const MapCellPair::Tuning& tuning = Tunings[round % std::size(Tunings)];
        SCOPED_TRACE("round " + std::to_string(round) + "\nOLD:\n" + oldText + "\nNEW:\n" + newText);
        const MemoryBytes oldBytes(oldText), newBytes(newText);
        MapCellStream oldStream(oldBytes, "old.tlv"), newStream(newBytes, "new.tlv");
        if (oldStream.CellCount() != newStream.CellCount())
            continue;
        const SideBySide expected = ExpectSideBySide(*old, *now);
        // The pair reads through these two streams, whose end state is checked after the loop.
        MapCellPair pair(oldStream, newStream, tuning);
        std::uint64_t given = 0;
        std::string error;
        try {
            for (MapCellPair::Batch batch; !(batch = pair.Next()).Empty();) {
                // Batches must follow on without gap or overlap: after ten cells, the next batch
                // has to start at 10.
                ASSERT_EQ(batch.First, given);
                ASSERT_EQ(batch.Old.size(), batch.New.size());
                // Checked before the cells are looked up, so that too long a batch fails here and
                // not by indexing past the end.
                ASSERT_LE(given + batch.New.size(), expected.Cells);
                for (std::size_t i = 0; i < batch.New.size(); ++i, ++given) {
                    ASSERT_TRUE(batch.Old[i] == old->Cells[given]) << "OLD's cell " << given;
                    ASSERT_TRUE(batch.New[i] == now->Cells[given]) << "NEW's cell " << given;
                    // Checked one way only: a batch not marked `Same` may still hold equal cells.
                    if (batch.Same) {
                        ASSERT_TRUE(old->Cells[given] == now->Cells[given]) << "cell " << given << " given as the same";
                    }
                }
            }
        } catch (const MapFileError& refusal) {
            // Batches given before the refusal stay counted in `given`, so the checks below cover
            // both how far the reading got and which refusal came.
            error = refusal.what();
        }
        ASSERT_EQ(given, expected.Cells);
        ASSERT_EQ(error, expected.Error);
        if (error.empty()) {
            ExpectSameEnd(oldStream, *old, "OLD");
            ExpectSameEnd(newStream, *now, "NEW");
        }
    }
}

namespace {

// The cells that `text` holds as tokens, read by the cell-field table (a
// flag or number token as its value), for comparing bytes a batch says its
// cells come from with those cells.
std::vector<TTile> CellsOfTokens(const std::string& text)
{
    std::vector<std::int64_t> tokens;
    for (std::size_t at = 0; at < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::size_t used = 0;
        // `used` is the number of characters the number took, so "12-7" gives 12 and then -7
        // without white space between. Text that is no number throws and fails the test.
        tokens.push_back(std::stoll(text.substr(at), &used));
        at += used;
    }
    std::vector<TTile> cells;
    for (std::size_t at = 0; at < tokens.size();) {
        TTile cell;
        // Only looks at the first token; the loop below reads it again as the first field. The
        // kind has to be set first because it selects the field table, and so how many tokens the
        // cell takes.
        cell.Wall = tokens[at] == 1;
        // Fields beyond the last token become -1, so a range that ends inside a cell does not read
        // past the vector.
        WithLineFields(cell.Wall, [&](const auto& fields) {
            for (const CellField& field : fields)
                SetFieldValue(cell, field, at < tokens.size() ? static_cast<std::int32_t>(tokens[at++]) : -1);
        });
        ClearOtherKindsFields(cell);
        cells.push_back(cell);
    }
    return cells;
}

} // namespace

// Three maps side by side, as merge reads them: each map's cells as the
// file alone gives them, the first refusal, and for the cells every file
// holds alike, the bytes that hold them.
TEST(MapCellGroup, ReadsThreeMapsAsEachFileReadsAlone)
{
    PairMaker maker(5);
    int same = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<std::string> texts = maker.Files(3);
        std::vector<ReadAlone> alone;
        for (const std::string& text : texts)
            if (std::optional<ReadAlone> read = ReadAloneFrom(text, "map.tlv"))
                alone.push_back(std::move(*read));
        // `alone[k]` belongs to `texts[k]` only if none of the three was left out.
        if (alone.size() < 3)
            continue;
        const MapCellGroup::Tuning& tuning = Tunings[round % std::size(Tunings)];
        SCOPED_TRACE("round " + std::to_string(round) + "\nFIRST:\n" + texts[0] + "\nSECOND:\n" + texts[1]
                     + "\nTHIRD:\n" + texts[2]);
        const MemoryBytes bytes0(texts[0]), bytes1(texts[1]), bytes2(texts[2]);
        MapCellStream first(bytes0, "map.tlv"), second(bytes1, "map.tlv"), third(bytes2, "map.tlv");
        if (first.CellCount() != second.CellCount() || first.CellCount() != third.CellCount())
            continue;
        const SideBySide expected = ExpectSideBySide({&alone[0], &alone[1], &alone[2]});
        MapCellGroup group({&first, &second, &third}, tuning);
        std::uint64_t given = 0;
        std::string error;
        try {
            for (MapCellGroup::Batch batch; !(batch = group.Next()).Empty();) {
                ASSERT_EQ(batch.First, given);
                ASSERT_LE(given + batch.Cells[0].size(), expected.Cells);
                for (std::size_t k = 0; k < 3; ++k) {
                    ASSERT_EQ(batch.Cells[k].size(), batch.Cells[0].size());
                    for (std::size_t i = 0; i < batch.Cells[k].size(); ++i)
                        ASSERT_TRUE(batch.Cells[k][i] == alone[k].Cells[given + i]) << "map " << k << ", cell " << given + i;
                }
                if (batch.Same) {
                    ++same;
                    // The range is half open and counts in the first map's text. It must start on
                    // a token, not on white space, and hold exactly the cells of this batch.
                    ASSERT_LT(batch.FirstByte, batch.EndByte);
                    ASSERT_LE(batch.EndByte, texts[0].size());
                    ASSERT_FALSE(std::isspace(static_cast<unsigned char>(texts[0][batch.FirstByte])));
                    const std::vector<TTile> held =
                        CellsOfTokens(texts[0].substr(batch.FirstByte, batch.EndByte - batch.FirstByte));
                    ASSERT_EQ(held.size(), batch.Cells[0].size());
                    for (std::size_t i = 0; i < held.size(); ++i)
                        ASSERT_TRUE(held[i] == batch.Cells[0][i]) << "cell " << given + i << " of the shared bytes";
                }
                // Moved on only after the byte check, whose messages still need the batch's
                // starting index.
                given += batch.Cells[0].size();
            }
        } catch (const MapFileError& refusal) {
            error = refusal.what();
        }
        ASSERT_EQ(given, expected.Cells);
        ASSERT_EQ(error, expected.Error);
        if (error.empty()) {
            ExpectSameEnd(first, alone[0], "first");
            ExpectSameEnd(second, alone[1], "second");
            ExpectSameEnd(third, alone[2], "third");
        }
    }
    // Makes sure the check of the shared bytes really ran often.
    EXPECT_GT(same, 500);
}

// Forced onto two threads however small the files: the split is confirmed
// or abandoned, and the changes, the refusal and the ends come out alike.
TEST(ChangedCellWalk, GivesTheChangesInOrderWhereverTheSplitFalls)
{
    PairMaker maker(11);
    int held = 0, abandoned = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto [oldText, newText] = maker.Next();
        const std::optional<ReadAlone> old = ReadAloneFrom(oldText, "old.tlv"), now = ReadAloneFrom(newText, "new.tlv");
        if (!old || !now)
            continue;
        const MemoryBytes oldBytes(oldText), newBytes(newText);
        MapCellStream oldStream(oldBytes, "old.tlv"), newStream(newBytes, "new.tlv");
        if (oldStream.CellCount() != newStream.CellCount())
            continue;
        SCOPED_TRACE("round " + std::to_string(round) + "\nOLD:\n" + oldText + "\nNEW:\n" + newText);
        ChangedCellOptions options;
        options.TwoThreadBytes = 0;
        // One to three, far fewer than the changes a map of up to 900 cells can have.
        options.QueuedChanges = 1 + round % 3;
        options.Tuning = Tunings[round % std::size(Tunings)];
        // Every fifth round limits the list to 0 to 3 changes: round 15 lists three, round 20
        // none. The other rounds have the largest value, which is no limit in practice.
        options.Listed = round % 5 == 0 ? round % 4 : ~std::uint64_t{0};
        const SideBySide expected = ExpectSideBySide(*old, *now);
        // Differences after the first refusal are left out, as `expected.Cells` stops there.
        std::vector<std::uint64_t> wanted;
        for (std::uint64_t i = 0; i < expected.Cells; ++i)
            if (!(old->Cells[i] == now->Cells[i]))
                wanted.push_back(i);

        ChangedCellWalk walk(oldStream, newStream, options);
        std::vector<std::uint64_t> changes;
        std::string error;
        std::uint64_t counted = 0;
        try {
            // The return value counts all changes, including those beyond `Listed` that are not
            // passed to the callback. After a refusal it stays 0, so it is compared only when
            // there was none.
            counted = walk.Run([&](const CellChange& change) {
                changes.push_back(change.Index);
                EXPECT_TRUE(change.Old == old->Cells[change.Index] && change.New == now->Cells[change.Index])
                    << "cell " << change.Index;
            });
        } catch (const MapFileError& refusal) {
            error = refusal.what();
        }
        ASSERT_EQ(error, expected.Error);
        const std::size_t listed = static_cast<std::size_t>(std::min<std::uint64_t>(options.Listed, wanted.size()));
        // Holds after a refusal too: the changes before it must have been passed on, in order.
        // With `Listed` 2 and five changes wanted, exactly the first two are expected.
        ASSERT_EQ(changes, std::vector<std::uint64_t>(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(listed)));
        if (error.empty()) {
            EXPECT_EQ(counted, wanted.size());
            // Here the ends are asked of the walk, not of the streams handed to it.
            ExpectSameEnd(walk.OldEnd(), *old, "OLD");
            ExpectSameEnd(walk.NewEnd(), *now, "NEW");
        }
        (walk.SplitHeld() ? held : abandoned)++;
    }
    // Both ways were taken, many times.
    EXPECT_GT(held, 100);
    // Without both minimums the test could pass while only one of the two outcomes was ever tried.
    EXPECT_GT(abandoned, 100);
}
