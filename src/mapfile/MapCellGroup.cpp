#include "mapfile/MapCellGroup.h"

#include "CellParser.h"
#include "TokenReader.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace talvor {

namespace {

// How many bytes from the start are the same in `a` and `b`.
std::size_t EqualPrefix(const char* a, const char* b, std::size_t length)
{
    constexpr std::size_t Block = 4096;
    std::size_t i = 0;
    while (i + Block <= length && std::memcmp(a + i, b + i, Block) == 0)
        i += Block;
    const std::size_t end = std::min(length, i + Block);
    for (; i + 8 <= end; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < end && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

std::uint64_t RefusedCell(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MapFileError& error) {
        return error.CellIndex;
    } catch (...) {
        return MapFileError::NoOffset;
    }
}

std::exception_ptr FirstRefusal(std::initializer_list<std::exception_ptr> failures)
{
    std::exception_ptr first;
    for (const std::exception_ptr& failure : failures)
        if (failure && (!first || RefusedCell(failure) < RefusedCell(first)))
            first = failure;
    return first;
}

MapCellGroup::MapCellGroup(std::initializer_list<MapCellStream*> maps, const Tuning& tuning)
    : Tune(tuning), SlowCells(std::max<std::size_t>(tuning.FirstSlowCells, 1))
{
    for (MapCellStream* map : maps)
        Maps[Count++] = map;
    End = Lead().CellCount();
}

bool MapCellGroup::AnyEnded() const
{
    for (std::size_t k = 0; k < Count; ++k)
        if (Maps[k]->Ended)
            return true;
    return false;
}

void MapCellGroup::DeliveredTo(std::uint64_t index)
{
    for (std::size_t k = 0; k < Count; ++k)
        Maps[k]->Delivered = index;
}

MapCellGroup::Batch MapCellGroup::Next()
{
    if (Failure)
        std::rethrow_exception(Failure);
    if (WaitingCount)
        return GiveWaiting();
    if (Lead().Delivered >= End)
        return {};
    if (!AnyEnded())
        return NextEqual();
    return NextOfEach(MapCellStream::BatchCells);
}

std::size_t MapCellGroup::EqualBytesAhead()
{
    // Top the buffers up only when they run low, so that the bytes kept are
    // moved rarely.
    std::size_t wanted = std::size_t{256} << 10;
    for (std::size_t k = 0; k < Count; ++k)
        wanted = std::min(wanted, Maps[k]->Reader->BufferCapacity());
    std::size_t length = wanted;
    for (std::size_t k = 0; k < Count; ++k)
        length = std::min(length, Maps[k]->Reader->Prefetch(wanted));
    const char* lead = Lead().Reader->Position();
    for (std::size_t k = 1; k < Count; ++k) {
        // A cell that begins a line in one file and not in another stands
        // off its line in only one of them: it is not the same there.
        if (Maps[k]->Reader->NextTokenStartsLine() != Lead().Reader->NextTokenStartsLine())
            return 0;
        length = EqualPrefix(lead, Maps[k]->Reader->Position(), length);
    }
    return length;
}

// Reads the first map over the bytes every file shares and moves the others
// on by as many bytes: a cell read there, with the byte that ends it, reads
// the same in all. A cell that runs past the shared bytes waits for the
// others to read it.
MapCellGroup::Batch MapCellGroup::NextEqual()
{
    const std::uint64_t first = Lead().Delivered;
    const auto goal = static_cast<std::size_t>(std::min<std::uint64_t>(End - first, MapCellStream::BatchCells));
    TokenReader& lead = *Lead().Reader;
    // Each file from the first token of the next cell, so that the shared
    // bytes begin at a cell.
    for (std::size_t k = 0; k < Count; ++k)
        Maps[k]->Reader->SkipSpace();
    const std::uint64_t firstByte = lead.Offset();
    std::size_t same = 0;
    while (same < goal) {
        const std::size_t equal = EqualBytesAhead();
        if (equal < Tune.MinCommonBytes || equal <= Tune.Margin)
            break;
        const std::uint64_t start = lead.Offset(), end = start + equal;
        const std::uint64_t shiftedBefore = Lead().ShiftedCell;
        std::size_t parsed = 0;
        try {
            parsed = Lead().ParseAt(same, goal - same, end - Tune.Margin);
        } catch (const MapFileError&) {
            // The bad cell began in the shared bytes, so every cell before
            // it is every map's too.
            const TTile* cells = Lead().Batch.data();
            return GiveBefore(first, std::current_exception(), {cells, cells, cells});
        }
        if (!Lead().Ended && lead.Offset() < end) {
            for (std::size_t k = 1; k < Count; ++k) {
                TokenReader& other = *Maps[k]->Reader;
                // A cell off its line among the shared bytes is off its line
                // in every file, at the same place in its bytes.
                if (Lead().ShiftedCell != shiftedBefore)
                    Maps[k]->NoteShift(Lead().ShiftedCell, Lead().ShiftedOffset - start + other.Offset());
                other.Advance(other.Position() + (lead.Offset() - start));
                // The same bytes since the last token: the next begins a
                // line in every file or in none.
                if (lead.NextTokenStartsLine())
                    other.MarkLineStart();
                else
                    other.MarkToken();
                Maps[k]->Read = Lead().Read;
            }
            same += parsed;
            SlowCells = std::max<std::size_t>(Tune.FirstSlowCells, 1);
            if (parsed == 0)
                break;
            continue;
        }
        WaitingAt = same;
        WaitingCount = parsed;
        break;
    }
    if (same == 0) {
        if (WaitingCount)
            return GiveWaiting();
        if (AnyEnded())
            return NextOfEach(MapCellStream::BatchCells);
        // The files differ here: each is read on its own, in runs that grow
        // while no equal bytes turn up.
        const std::size_t most = SlowCells;
        SlowCells = std::min(SlowCells * 2, MapCellStream::BatchCells);
        return NextOfEach(most);
    }
    DeliveredTo(first + same);
    Batch batch {first, {}, true, firstByte, lead.Offset()};
    for (std::size_t k = 0; k < Count; ++k)
        batch.Cells[k] = {Lead().Batch.data(), same};
    return batch;
}

MapCellGroup::Batch MapCellGroup::GiveWaiting()
{
    const std::uint64_t first = Lead().Delivered;
    const std::size_t count = WaitingCount, at = WaitingAt;
    WaitingCount = 0;
    std::array<std::exception_ptr, MostMaps> failures;
    for (std::size_t k = 1; k < Count; ++k) {
        MapCellStream& map = *Maps[k];
        try {
            const std::size_t parsed = map.ParseAt(0, count, NoStopOffset);
            if (parsed < count)
                map.ResetFrom(parsed, count);
        } catch (const MapFileError&) {
            failures[k] = std::current_exception();
        }
    }
    std::array<const TTile*, MostMaps> cells {Lead().Batch.data() + at};
    for (std::size_t k = 1; k < Count; ++k)
        cells[k] = Maps[k]->Batch.data();
    if (const std::exception_ptr failure = FirstRefusal({failures[0], failures[1], failures[2]}))
        return GiveBefore(first, failure, cells);
    DeliveredTo(first + count);
    Batch batch {first, {}, false};
    for (std::size_t k = 0; k < Count; ++k)
        batch.Cells[k] = {cells[k], count};
    return batch;
}

// Each file read on its own, the others on threads of their own when there
// are many cells.
MapCellGroup::Batch MapCellGroup::NextOfEach(std::size_t most)
{
    const std::uint64_t first = Lead().Delivered;
    most = static_cast<std::size_t>(std::min<std::uint64_t>(most, End - first));
    std::array<std::span<const TTile>, MostMaps> cells;
    std::array<std::exception_ptr, MostMaps> failures;
    auto take = [&](std::size_t k) {
        try {
            cells[k] = Maps[k]->Next(most);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    if (most >= Tune.ThreadedCells) {
        std::vector<std::jthread> readers;
        std::size_t k = 1;
        try {
            for (; k < Count; ++k)
                readers.emplace_back(take, k);
        } catch (const std::system_error&) {
            // No more threads: the rest are read here.
        }
        for (; k < Count; ++k)
            take(k);
        take(0);
    } else {
        for (std::size_t k = 0; k < Count; ++k)
            take(k);
    }
    if (const std::exception_ptr failure = FirstRefusal({failures[0], failures[1], failures[2]}))
        return GiveBefore(first, failure, {Maps[0]->Batch.data(), Maps[1]->Batch.data(),
                                           Count > 2 ? Maps[2]->Batch.data() : nullptr});
    Batch batch {first, cells, false};
    return batch;
}

// Gives the cells from `first` to the cell `failure` names, which `cells`
// hold, and keeps `failure` for the next call; with none to give, throws it.
MapCellGroup::Batch MapCellGroup::GiveBefore(std::uint64_t first, std::exception_ptr failure,
                                             const std::array<const TTile*, MostMaps>& cells)
{
    Failure = failure;
    const std::uint64_t badCell = RefusedCell(failure);
    if (badCell == MapFileError::NoOffset || badCell <= first)
        std::rethrow_exception(failure);
    const auto count = static_cast<std::size_t>(badCell - first);
    DeliveredTo(badCell);
    Batch batch {first, {}, false};
    for (std::size_t k = 0; k < Count; ++k)
        batch.Cells[k] = {cells[k], count};
    return batch;
}

} // namespace talvor
