#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace talvor {

// Raised when a large block of memory will not fit in what the process can
// get. The message says what it was for, how much it needs and how much is
// free. Whoever asked keeps what it had.
class NotEnoughMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How much more memory the process can obtain, and which limit says so.
struct MemoryRoom {
    std::uint64_t Bytes = ~std::uint64_t{0};
    std::string Limit; // "the system's available memory", "the memory control group's limit", ...
};

// A memory control group the process belongs to.
struct MemoryControlGroup {
    std::string Folder;     // e.g. /sys/fs/cgroup/user.slice/...
    std::string MountPoint; // where its hierarchy is mounted; the walk up ends here
    bool Version2 = false;
};

// The process's control groups in each hierarchy that can limit memory:
// the cgroup2 hierarchy, and a version 1 hierarchy with the memory
// controller.
std::vector<MemoryControlGroup> MemoryControlGroups();

// The least of: the system's available memory (or, with strict overcommit,
// what is left to commit), the room left under the memory limit of the
// process's control group and each of its parents (cgroup version 1 or 2,
// counting as free the page cache the group can give back, but not the
// process's own code and libraries, which it cannot run without), and the
// room left under the process's address-space limit.
MemoryRoom FreeMemory();

// Blocks up to this size are not checked: they always come from memory the
// process has or can get at once.
inline constexpr std::uint64_t UncheckedMemoryBytes = std::uint64_t{4} << 20;

// What a process needs beside a large block of `bytes` while it uses it:
// page tables (a 512th of the block), the page cache a read or a write
// streams through, the pages of its own code it keeps touching, and small
// allocations. A memory control group that holds the block but not this
// kills the process instead of refusing the block.
inline constexpr std::uint64_t MemoryMargin(std::uint64_t bytes)
{
    return (std::uint64_t{8} << 20) + bytes / 128;
}

// Why `bytes` for `what` ("a map of 9999 x 9999 cells") will not fit with
// the margin beside them, or empty when they will (or are too few to check):
// "Not enough memory for WHAT: it needs N MB, and only M MB are free (LIMIT)",
// N counting the margin.
std::string WhyMemoryShort(std::uint64_t bytes, const std::string& what);

// Throws NotEnoughMemory with that message when the memory will not fit.
void RequireMemory(std::uint64_t bytes, const std::string& what);

// True for the errors a thread or a block that cannot be made raises when
// memory runs short (ENOMEM, EAGAIN).
bool IsMemoryShortage(const std::system_error& error);

// "3815 MB", rounded up.
std::string MegabytesText(std::uint64_t bytes);

} // namespace talvor
