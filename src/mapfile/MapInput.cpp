#include "mapfile/MapInput.h"

#include "system/MemoryBudget.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace talvor {

namespace {

// A FIFO, or a pipe reached through /dev/fd: read as standard input is.
bool NamesAPipe(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

} // namespace

MapInput::MapInput(std::string argument, std::string shown)
    : Argument(std::move(argument)),
      Shown(!shown.empty() ? std::move(shown) : IsStandardInput() ? StandardInputName : Argument),
      Piped(IsStandardInput() || NamesAPipe(Argument))
{
}

void MapInput::ReadWhole(int fd)
{
    // Nothing but its bytes says how long a map on a pipe is: the buffer
    // grows by doubling, each step checked against the memory there is.
    struct stat info {};
    std::size_t first = std::size_t{1} << 16;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && info.st_size > 0)
        first = static_cast<std::size_t>(info.st_size) + 1; // the end is seen in one read more
    const std::string what = IsStandardInput() ? "the map read from standard input" : "the map read from \"" + Shown + "\"";
    Held = std::make_unique<std::string>();
    std::string& held = *Held;
    std::size_t used = 0;
    for (;;) {
        if (used == held.size()) {
            const std::size_t grown = std::max(first, held.size() * 2);
            RequireMemory(grown + held.size(), what); // both while it moves
            held.resize(grown);
        }
        const ssize_t n = ::read(fd, held.data() + used, held.size() - used);
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR)
            throw MapFileError(SystemErrorText("Cannot read", Shown, errno));
        if (n > 0)
            used += static_cast<std::size_t>(n);
    }
    held.resize(used);
    // A pipe that gives nothing has no writer, or one that wrote nothing:
    // said as such rather than as a map that ends before its name.
    if (used == 0 && !regular) {
        MapFileError error("Cannot load \"" + Shown + "\": the map is empty: nothing came through the pipe");
        error.Path = Shown;
        throw error;
    }
}

const MapBytes& MapInput::PipedBytes()
{
    if (HeldBytes)
        return *HeldBytes;
    if (IsStandardInput()) {
        ReadWhole(STDIN_FILENO);
    } else {
        // Opening a FIFO for reading waits for a writer; O_NONBLOCK does
        // not, and a FIFO no one writes then reads as empty at once. The
        // shell's <(...) has its writer from the start.
        FileHandle pipe(::open(Argument.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (pipe.Get() < 0)
            throw MapFileError(SystemErrorText("Cannot open", Shown, errno));
        const int flags = ::fcntl(pipe.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(pipe.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            throw MapFileError(SystemErrorText("Cannot read", Shown, errno));
        ReadWhole(pipe.Get());
    }
    HeldBytes = std::make_unique<MemoryBytes>(*Held);
    return *HeldBytes;
}

const MapBytes& MapInput::Bytes()
{
    if (Piped)
        return PipedBytes();
    if (!FileBytes) {
        File.emplace(OpenMapFile(Argument, Shown));
        FileBytes = std::make_unique<FdBytes>(File->File.Get(), Shown, File->Size);
    }
    return *FileBytes;
}

void MapInput::OpenStream(std::optional<MapCellStream>& stream)
{
    if (Piped)
        stream.emplace(PipedBytes(), Shown);
    else if (Shown != Argument) // messages name it as the user knows it
        stream.emplace(Bytes(), Shown);
    else
        stream.emplace(Argument);
}

std::optional<struct stat> MapInput::Identity() const
{
    struct stat info {};
    const int status = IsStandardInput() ? ::fstat(STDIN_FILENO, &info) : ::stat(Argument.c_str(), &info);
    if (status != 0 || !S_ISREG(info.st_mode))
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
