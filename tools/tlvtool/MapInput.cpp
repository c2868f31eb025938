/*
 * Gives a map named on the command line one way in, whether it is a file or standard input. A path
 * is handed to the cell stream as it is, while standard input is first read whole into memory and
 * kept, so that more than one stream can be opened on it.
 */
#include "MapInput.h"

#include "mapfile/MapFileIO.h"
#include "system/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace talvor {

// Shown is worked out from Argument, through IsStandardInput, so Argument must stay declared
// before it in the class.
MapInput::MapInput(std::string argument)
    : Argument(std::move(argument)), Shown(IsStandardInput() ? StandardInputName : Argument)
{
}

const MapBytes& MapInput::StandardInputBytes()
{
    if (HeldBytes)
        return *HeldBytes;
    // Nothing but its bytes says how long a map on a pipe is: the buffer
    // grows by doubling, each step checked against the memory there is.
    struct stat info {};
    std::size_t first = std::size_t{1} << 16;
    // For a regular file of 100 bytes the buffer starts at 101: the first read can take all 100,
    // and the next still has one byte of room in which to see the end, without doubling.
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        first = static_cast<std::size_t>(info.st_size) + 1; // the end is seen in one read more
    Held = std::make_unique<std::string>();
    std::string& held = *Held;
    std::size_t used = 0;
    for (;;) {
        // There must be room before each read: a read of zero bytes returns 0, which would be
        // taken for the end of the input.
        if (used == held.size()) {
            const std::size_t grown = std::max(first, held.size() * 2);
            RequireMemory(grown + held.size(), "the map read from standard input"); // both while it moves
            held.resize(grown);
        }
        const ssize_t n = ::read(STDIN_FILENO, held.data() + used, held.size() - used);
        if (n == 0)
            break;
        // An interrupted read passes both tests below and is simply tried again.
        if (n < 0 && errno != EINTR)
            throw MapFileError(SystemErrorText("Cannot read", Shown, errno));
        if (n > 0)
            used += static_cast<std::size_t>(n);
    }
    // Cut to the bytes really read before HeldBytes is made over them; the string must not change
    // after that.
    held.resize(used);
    HeldBytes = std::make_unique<MemoryBytes>(held);
    return *HeldBytes;
}

void MapInput::OpenStream(std::optional<MapCellStream>& stream)
{
    if (IsStandardInput())
        stream.emplace(StandardInputBytes(), Shown);
    else
        stream.emplace(Argument);
}

std::optional<struct stat> MapInput::Identity() const
{
    struct stat info {};
    const int status = IsStandardInput() ? ::fstat(STDIN_FILENO, &info) : ::stat(Argument.c_str(), &info);
    // A pipe has no file that an output could replace, so only a regular file on standard input
    // has an identity here.
    if (status != 0 || (IsStandardInput() && !S_ISREG(info.st_mode)))
        return std::nullopt;
    return info;
}

std::string WhyStandardInputTwice(const std::vector<std::string>& arguments)
{
    if (std::count(arguments.begin(), arguments.end(), MapInput::StandardInput) > 1)
        return "\"-\" (standard input) may be given only once: it can be read only once";
    return {};
}

} // namespace talvor
