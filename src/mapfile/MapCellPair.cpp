#include "MapCellPair.h"

#include "CellParser.h"
#include "TokenReader.h"

#include <algorithm>
#include <cstring>
#include <thread>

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

std::exception_ptr FirstRefusal(const std::exception_ptr& oldFailure, const std::exception_ptr& newFailure)
{
    if (newFailure && (!oldFailure || RefusedCell(newFailure) <= RefusedCell(oldFailure)))
        return newFailure;
    return oldFailure;
}

MapCellPair::MapCellPair(MapCellStream& old, MapCellStream& now, const Tuning& tuning)
    : Old(old), New(now), Tune(tuning), SlowCells(std::max<std::size_t>(tuning.FirstSlowCells, 1)),
      End(now.CellCount())
{
}

MapCellPair::Batch MapCellPair::Next()
{
    if (Failure)
        std::rethrow_exception(Failure);
    if (WaitingCount)
        return GiveWaiting();
    if (New.Delivered >= End)
        return {};
    if (!Old.Ended && !New.Ended)
        return NextEqual();
    return NextOfBoth(MapCellStream::BatchCells);
}

std::size_t MapCellPair::EqualBytesAhead()
{
    TokenReader& now = *New.Reader;
    TokenReader& old = *Old.Reader;
    // Top the buffers up only when they run low, so that the bytes kept are
    // moved rarely.
    const std::size_t wanted = std::min({std::size_t{256} << 10, now.BufferCapacity(), old.BufferCapacity()});
    const std::size_t length = std::min(now.Prefetch(wanted), old.Prefetch(wanted));
    return EqualPrefix(now.Position(), old.Position(), length);
}

// Reads NEW over the bytes it shares with OLD and moves OLD on by as many
// bytes: a cell read there, with the byte that ends it, reads the same in
// both. A cell that runs past the shared bytes waits for OLD to read it.
MapCellPair::Batch MapCellPair::NextEqual()
{
    const std::uint64_t first = New.Delivered;
    const auto goal = static_cast<std::size_t>(std::min<std::uint64_t>(End - first, MapCellStream::BatchCells));
    TokenReader& now = *New.Reader;
    TokenReader& old = *Old.Reader;
    std::size_t same = 0;
    while (same < goal) {
        const std::size_t equal = EqualBytesAhead();
        if (equal < Tune.MinCommonBytes || equal <= Tune.Margin)
            break;
        const std::uint64_t start = now.Offset(), end = start + equal;
        std::size_t parsed = 0;
        try {
            parsed = New.ParseAt(same, goal - same, end - Tune.Margin);
        } catch (const MapFileError&) {
            // The bad cell began in the shared bytes, so every cell before
            // it is OLD's too.
            return GiveBefore(first, RefusedCell(std::current_exception()), std::current_exception(), New.Batch.data(),
                              New.Batch.data());
        }
        if (!New.Ended && now.Offset() < end) {
            old.Advance(old.Position() + (now.Offset() - start));
            Old.Read = New.Read;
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
        if (Old.Ended || New.Ended)
            return NextOfBoth(MapCellStream::BatchCells);
        // The files differ here: each is read on its own, in runs that grow
        // while no equal bytes turn up.
        const std::size_t most = SlowCells;
        SlowCells = std::min(SlowCells * 2, MapCellStream::BatchCells);
        return NextOfBoth(most);
    }
    Old.Delivered = New.Delivered = first + same;
    return {first, {New.Batch.data(), same}, {New.Batch.data(), same}, true};
}

MapCellPair::Batch MapCellPair::GiveWaiting()
{
    const std::uint64_t first = New.Delivered;
    const std::size_t count = WaitingCount, at = WaitingAt;
    WaitingCount = 0;
    std::size_t parsed = 0;
    try {
        parsed = Old.ParseAt(0, count, NoStopOffset);
    } catch (const MapFileError&) {
        return GiveBefore(first, RefusedCell(std::current_exception()), std::current_exception(), Old.Batch.data(),
                          New.Batch.data() + at);
    }
    if (parsed < count)
        Old.ResetFrom(parsed, count);
    Old.Delivered = New.Delivered = first + count;
    return {first, {Old.Batch.data(), count}, {New.Batch.data() + at, count}, false};
}

// Both files read on their own, on two threads when there are many cells.
MapCellPair::Batch MapCellPair::NextOfBoth(std::size_t most)
{
    const std::uint64_t first = New.Delivered;
    most = static_cast<std::size_t>(std::min<std::uint64_t>(most, End - first));
    std::span<const TTile> olds, news;
    std::exception_ptr oldFailure, newFailure;
    auto take = [most](MapCellStream& stream, std::span<const TTile>& cells, std::exception_ptr& failure) {
        try {
            cells = stream.Next(most);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (most >= Tune.ThreadedCells) {
        std::jthread reader([&] { take(Old, olds, oldFailure); });
        take(New, news, newFailure);
    } else {
        take(Old, olds, oldFailure);
        take(New, news, newFailure);
    }
    if (!oldFailure && !newFailure)
        return {first, olds, news, false};
    const std::exception_ptr failure = FirstRefusal(oldFailure, newFailure);
    return GiveBefore(first, RefusedCell(failure), failure, Old.Batch.data(), New.Batch.data());
}

// Gives the cells from `first` to `badCell`, which `olds` and `news` hold,
// and keeps `failure` for the next call; with none to give, throws it.
MapCellPair::Batch MapCellPair::GiveBefore(std::uint64_t first, std::uint64_t badCell, std::exception_ptr failure,
                                           const TTile* olds, const TTile* news)
{
    Failure = failure;
    if (badCell == MapFileError::NoOffset || badCell <= first)
        std::rethrow_exception(failure);
    const auto count = static_cast<std::size_t>(badCell - first);
    Old.Delivered = New.Delivered = badCell;
    return {first, {olds, count}, {news, count}, olds == news};
}

} // namespace talvor
