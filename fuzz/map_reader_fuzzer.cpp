// libFuzzer target for the map file reader, through ReadMapFile, the one
// entry point the editor and tlvtool read by.
//
// On every input the reader either refuses it with MapFileError, or returns
// a map of 1..9999 x 1..9999 cells whose grid holds exactly that many cells.
// The same input must read alike
// - with its cells split between two threads (small inputs are made to take
//   that path too), and
// - padded with more white space between its tokens and after the last:
//   the reader's fast paths take a cell only with enough bytes behind it,
//   so the padding sends the cells through them, and
// - as given and padded, by the careful path alone and by the careful and
//   scalar paths alone: the same verdict, the same message, the same map.
// The cell stream that tlvtool diff and resize read by must give the same
// verdict, the same header and the same cells, early end included.
// tlvtool merge's engine, fed the input and two variants of it, refuses or
// writes a whole map, and a merge in which one side is BASE is the other.
// An input it accepts completely must survive a round trip: writing the map
// and reading it back gives the same map, and writing that again gives the
// same bytes.
#include "mapcompare/CellWords.h"
#include "mapfile/ChangedCells.h"
#include "mapfile/MapCellPair.h"
#include "mapfile/MapCellStream.h"
#include "mapedit/MapMerge.h"
#include "mapfile/MapNames.h"
#include "mapfile/MapReader.h"
#include "mapfile/MapWriter.h"
#include "support/ReadAlone.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace talvor;
using namespace talvor::test;

namespace {

// Keeps every run within memory: larger declared maps are refused.
constexpr std::uint64_t MaxCells = 1u << 16;

[[noreturn]] void Oracle(const char* what)
{
    std::fprintf(stderr, "oracle failure: %s\n", what);
    std::abort();
}

std::string Write(const MapFileContents& map)
{
    StringSink sink;
    WriteMapFile(sink, MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
    return sink.Bytes;
}

bool SameMap(const MapFileContents& a, const MapFileContents& b)
{
    if (a.Name != b.Name || a.Textures != b.Textures || a.CaptureTheFlag != b.CaptureTheFlag
        || a.Tiles.Width() != b.Tiles.Width() || a.Tiles.Height() != b.Tiles.Height())
        return false;
    for (std::size_t i = 0; i < a.Tiles.CellCount(); ++i)
        if (!(a.Tiles.Data()[i] == b.Tiles.Data()[i]))
            return false;
    return true;
}

// The verdict and the map, or the message for a refused file.
struct Outcome {
    std::optional<MapReadResult> Result;
    std::string Failure;
};

Outcome Read(std::string_view bytes, const MapReadOptions& options)
{
    Outcome outcome;
    try {
        outcome.Result = ReadMapFile(MemoryBytes(bytes), nullptr, options);
    } catch (const MapFileError& error) {
        outcome.Failure = error.what();
    }
    return outcome;
}

void ExpectAlike(const Outcome& a, const Outcome& b, const char* what)
{
    if (a.Result.has_value() != b.Result.has_value())
        Oracle(what);
    if (a.Result
        && (a.Result->EarlyEnd != b.Result->EarlyEnd || a.Result->CellsRead != b.Result->CellsRead
            || a.Result->PartialCell != b.Result->PartialCell || !SameMap(a.Result->Map, b.Result->Map)))
        Oracle(what);
}

// The same, and for a refused file the same message; for the same bytes,
// the same line where the cells stop standing one a line.
void ExpectSame(const Outcome& a, const Outcome& b, const char* what)
{
    ExpectAlike(a, b, what);
    if (a.Result && (a.Result->ShiftedLine != b.Result->ShiftedLine || a.Result->ShiftedCell != b.Result->ShiftedCell))
        Oracle(what);
    if (a.Failure != b.Failure) {
        std::fprintf(stderr, "%s\n%s\n", a.Failure.c_str(), b.Failure.c_str());
        Oracle(what);
    }
}

// Every run of white space made longer by a few bytes of white space, and
// 300 more after the last token: enough for the fast path's window.
std::string Padded(std::string_view bytes)
{
    static const char extra[] = " \t\n\v\f\r";
    std::string out;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const auto here = static_cast<unsigned char>(bytes[i]);
        if (IsTokenSpace(here) && (i + 1 == bytes.size() || !IsTokenSpace(static_cast<unsigned char>(bytes[i + 1]))))
            out.append(extra, ++runs % 6 + 1);
    }
    return out + std::string(300, ' ');
}

// Reads `input` through MapCellStream and compares it with the reader's
// `result`. Maps larger than the fuzzer's bound are left out, as the reader
// refuses them only for the fuzzer's sake.
void ExpectStreamAlike(std::string_view input, const std::optional<MapReadResult>& result)
{
    const MemoryBytes bytes(input);
    std::optional<MapCellStream> stream;
    try {
        stream.emplace(bytes, "input");
    } catch (const MapFileError&) {
        if (result)
            Oracle("the cell stream refused a header the reader accepts");
        return;
    }
    if (stream->CellCount() > MaxCells)
        return;
    if (!result) {
        try {
            while (!stream->Next().empty()) {
            }
        } catch (const MapFileError&) {
            return;
        }
        Oracle("the cell stream accepted a file the reader refuses");
    }
    const MapFileContents& map = result->Map;
    const MapHeader& header = stream->Header();
    if (header.Name != map.Name || header.Textures != map.Textures || header.CaptureTheFlag != map.CaptureTheFlag
        || header.Width != map.Tiles.Width() || header.Height != map.Tiles.Height())
        Oracle("the cell stream read another header");
    std::size_t index = 0;
    try {
        for (std::span<const TTile> cells; !(cells = stream->Next()).empty();)
            for (const TTile& tile : cells)
                if (!(tile == map.Tiles.Data()[index++]))
                    Oracle("the cell stream read another cell");
    } catch (const MapFileError&) {
        Oracle("the cell stream refused a cell the reader accepts");
    }
    if (index != map.Tiles.CellCount() || stream->EndedEarly() != result->EarlyEnd
        || stream->CellsRead() != result->CellsRead || stream->PartialCell() != result->PartialCell)
        Oracle("the cell stream ended otherwise than the reader");
}

// Reads `oldText` and `newText` side by side (MapCellPair, and
// ChangedCellWalk forced onto two threads) and compares with each read
// alone: the same cells, the first bad cell's refusal, the same ends.
void ExpectPairAlike(std::string_view oldText, std::string_view newText)
{
    const MemoryBytes oldBytes(oldText), newBytes(newText);
    // Larger declared maps mostly add reset cells after an early end, and
    // cost each side-by-side read megabytes of cells to clear.
    constexpr std::uint64_t PairMaxCells = 4096;
    const std::optional<ReadAlone> old = ReadAloneFrom(oldBytes, "input", PairMaxCells),
                                   now = ReadAloneFrom(newBytes, "input", PairMaxCells);
    if (!old || !now || old->Cells.size() + now->Cells.size() == 0)
        return;
    const SideBySide expected = ExpectSideBySide(*old, *now);
    const std::string& error = expected.Error;
    const std::uint64_t cells = expected.Cells;
    // Every equal byte used and none; one thread for the pair (threads cost
    // the fuzzer more than they find), two for the walk.
    for (const MapCellPair::Tuning& tuning : {MapCellPair::Tuning{1, 0, 1, ~std::size_t{0}}, MapCellPair::Tuning{}}) {
        MapCellStream oldStream(oldBytes, "input"), newStream(newBytes, "input");
        if (oldStream.CellCount() != newStream.CellCount())
            return;
        MapCellPair pair(oldStream, newStream, tuning);
        std::uint64_t given = 0;
        std::string refusal;
        try {
            for (MapCellPair::Batch batch; !(batch = pair.Next()).Empty();)
                for (std::size_t i = 0; i < batch.New.size(); ++i, ++given)
                    if (given >= cells || batch.First + i != given || !(batch.Old[i] == old->Cells[given])
                        || !(batch.New[i] == now->Cells[given])
                        || (batch.Same && !(old->Cells[given] == now->Cells[given])))
                        Oracle("the cell pair gave another cell than each file alone");
        } catch (const MapFileError& e) {
            refusal = e.what();
        }
        if (given != cells || refusal != error)
            Oracle("the cell pair stopped otherwise than each file alone");
        if (error.empty() && (!old->SameEnd(oldStream) || !now->SameEnd(newStream)))
            Oracle("the cell pair ended otherwise than each file alone");

        if (tuning.MinCommonBytes != 1)
            continue;
        MapCellStream oldAgain(oldBytes, "input"), newAgain(newBytes, "input");
        ChangedCellOptions options;
        options.TwoThreadBytes = 0;
        options.QueuedChanges = 2;
        options.Tuning = tuning;
        ChangedCellWalk walk(oldAgain, newAgain, options);
        std::uint64_t next = 0, counted = 0;
        refusal.clear();
        auto skipSame = [&](std::uint64_t to) {
            for (; next < to; ++next)
                if (!(old->Cells[next] == now->Cells[next]))
                    Oracle("the change walk missed a changed cell");
        };
        try {
            counted = walk.Run([&](const CellChange& change) {
                if (change.Index < next || change.Index >= cells)
                    Oracle("the change walk gave a cell out of order");
                skipSame(change.Index);
                if (!(change.Old == old->Cells[next]) || !(change.New == now->Cells[next]) || change.Old == change.New)
                    Oracle("the change walk gave another change");
                ++next;
            });
        } catch (const MapFileError& e) {
            refusal = e.what();
        }
        skipSame(cells);
        if (refusal != error)
            Oracle("the change walk stopped otherwise than each file alone");
        if (error.empty()) {
            std::uint64_t differing = 0;
            for (std::uint64_t i = 0; i < cells; ++i)
                differing += old->Cells[i] == now->Cells[i] ? 0 : 1;
            if (counted != differing)
                Oracle("the change walk counted otherwise");
        }
        if (error.empty() && (!old->SameEnd(walk.OldEnd()) || !now->SameEnd(walk.NewEnd())))
            Oracle("the change walk ended otherwise than each file alone");
    }
}

// The cells of a merged or given map in words, texture names and all, so
// that maps whose lists number the same textures otherwise compare alike.
std::vector<std::string> CellsInWords(const MapFileContents& map)
{
    const TextureNames names(map.Textures);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < map.Tiles.CellCount(); ++i)
        words.push_back(CellWords(map.Tiles.Data()[i], names));
    return words;
}

// Merges three inputs (tlvtool merge's engine): a refusal, or a whole map
// that reads back; and where one side is BASE itself, no conflict and the
// other side's map, cell for cell.
void ExpectMergeSound(std::string_view base, std::string_view ours, std::string_view theirs)
{
    constexpr std::uint64_t MergeMaxCells = 4096;
    for (std::string_view text : {base, ours, theirs}) {
        try {
            if (MapCellStream(MemoryBytes(text), "input").CellCount() > MergeMaxCells)
                return;
        } catch (const MapFileError&) {
        }
    }
    const MemoryBytes baseBytes(base), oursBytes(ours), theirsBytes(theirs);
    StringSink sink;
    MergeCounts counts;
    std::uint64_t lines = 0;
    MergeOptions options;
    options.Tuning = MapCellGroup::Tuning {1, 0, 1, ~std::size_t{0}};
    try {
        MapFileTarget target(sink);
        counts = MergeMaps({{baseBytes, "base"}, {oursBytes, "ours"}, {theirsBytes, "theirs"}}, options, target,
                           [&](const MergeConflict&) { ++lines; });
    } catch (const MapFileError&) {
        return;
    } catch (const NotEnoughMemory&) {
        return;
    }
    std::optional<MapReadResult> merged;
    try {
        merged = ReadMapFile(MemoryBytes(sink.Bytes));
    } catch (const MapFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Oracle("the merged map was refused");
    }
    if (merged->EarlyEnd)
        Oracle("the merged map ended early");
    if (lines < counts.Conflicts || (lines > 0) != (counts.Conflicts > 0))
        Oracle("the conflicts counted are not the conflicts told");
    const bool oursIsBase = ours == base, theirsIsBase = theirs == base;
    if (!oursIsBase && !theirsIsBase)
        return;
    if (counts.Conflicts != 0)
        Oracle("a merge with one side unchanged found a conflict");
    const MapReadResult changed = ReadMapFile(MemoryBytes(oursIsBase ? theirs : ours));
    if (merged->Map.Name != changed.Map.Name || merged->Map.CaptureTheFlag != changed.Map.CaptureTheFlag
        || merged->Map.Tiles.Width() != changed.Map.Tiles.Width() || merged->Map.Tiles.Height() != changed.Map.Tiles.Height()
        || CellsInWords(merged->Map) != CellsInWords(changed.Map))
        Oracle("a merge with one side unchanged is not the other side");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    MapReadOptions options;
    options.MaxCells = MaxCells;
    const Outcome outcome = Read(input, options);
    const std::optional<MapReadResult>& result = outcome.Result;

    MapReadOptions split = options;
    split.TwoThreadBytes = 0;
    split.TwoThreadCells = 2;
    ExpectSame(outcome, Read(input, split), "two threads read the input otherwise than one");
    const std::string padded = Padded(input);
    const Outcome paddedOutcome = Read(padded, options);
    ExpectAlike(outcome, paddedOutcome, "more white space between tokens changed the verdict or the map");
    MapReadOptions careful = options;
    careful.Paths = CellPaths::Careful;
    MapReadOptions scalar = options;
    scalar.Paths = CellPaths::Scalar;
    ExpectSame(Read(input, careful), outcome, "the fast paths read the input otherwise than the careful one");
    ExpectSame(Read(padded, careful), paddedOutcome, "the fast paths read the padded input otherwise than the careful one");
    ExpectSame(Read(padded, scalar), paddedOutcome, "the scalar and the vector fast path read the padded input otherwise");
    ExpectStreamAlike(input, result);
    ExpectStreamAlike(padded, paddedOutcome.Result);
    ExpectPairAlike(input, padded);
    if (!input.empty()) {
        // One byte of the input changed, at a place the input itself picks.
        std::string changed(input);
        const std::size_t at = std::hash<std::string_view>{}(input) % changed.size();
        changed[at] = static_cast<char>(changed[at] + 1);
        ExpectPairAlike(input, changed);
        ExpectPairAlike(changed, input);
        ExpectMergeSound(input, changed, padded);
        ExpectMergeSound(input, input, changed);
        ExpectMergeSound(input, changed, input);
    }
    if (!result)
        return 0; // refused as a whole; nothing was built

    const TileGrid& grid = result->Map.Tiles;
    if (!IsValidMapExtent(grid.Width()) || !IsValidMapExtent(grid.Height()) || grid.Data() == nullptr)
        Oracle("accepted map with a size outside 1..9999");
    if (grid.CellCount() != static_cast<std::size_t>(grid.Width()) * static_cast<std::size_t>(grid.Height()))
        Oracle("grid does not hold width x height cells");
    if (result->CellsRead > grid.CellCount() || (!result->EarlyEnd && result->CellsRead != grid.CellCount()))
        Oracle("cell count read is inconsistent");
    if (result->Map.Name.empty() || result->Map.Name.size() > 255)
        Oracle("name of a length a file cannot hold");
    if (result->EarlyEnd)
        return 0;

    const std::string first = Write(result->Map);
    std::optional<MapReadResult> back;
    try {
        back = ReadMapFile(MemoryBytes(first));
    } catch (const MapFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Oracle("the written map was refused");
    }
    if (back->EarlyEnd)
        Oracle("the written map ended early");
    if (!SameMap(back->Map, result->Map))
        Oracle("the map changed in a round trip");
    if (Write(back->Map) != first)
        Oracle("writing again gave other bytes");
    return 0;
}
