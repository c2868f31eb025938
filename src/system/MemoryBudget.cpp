#include "system/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace talvor {

namespace {

constexpr std::uint64_t Unlimited = ~std::uint64_t{0};
// Control groups write "no limit" as a number near 2^63.
constexpr std::uint64_t NoLimitAbove = std::uint64_t{1} << 60;

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value after "key" at the start of a line ("MemAvailable:   123 kB",
// "inactive_file 456"), or `fallback`.
std::uint64_t KeyedValue(const std::string& text, const std::string& key, std::uint64_t fallback)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.size() == key.size()
            || (line[key.size()] != ' ' && line[key.size()] != ':' && line[key.size()] != '\t'))
            continue;
        std::istringstream fields(line.substr(key.size() + (line[key.size()] == ':' ? 1 : 0)));
        std::uint64_t value = 0;
        if (fields >> value)
            return value;
    }
    return fallback;
}

// A number alone in a file ("max" and unreadable files count as no limit).
std::uint64_t NumberFile(const std::string& path)
{
    std::istringstream text(ReadSmallFile(path));
    std::uint64_t value = 0;
    return text >> value ? value : Unlimited;
}

void Consider(MemoryRoom& room, std::uint64_t bytes, std::string limit)
{
    if (bytes < room.Bytes) {
        room.Bytes = bytes;
        room.Limit = std::move(limit);
    }
}

void ConsiderSystem(MemoryRoom& room)
{
    const std::string meminfo = ReadSmallFile("/proc/meminfo");
    const std::uint64_t available = KeyedValue(meminfo, "MemAvailable", Unlimited);
    if (available != Unlimited)
        Consider(room, available * 1024, "in the system");
    // With strict overcommit the kernel refuses what would pass its commit limit.
    if (ReadSmallFile("/proc/sys/vm/overcommit_memory").rfind('2', 0) == 0) {
        const std::uint64_t limit = KeyedValue(meminfo, "CommitLimit", Unlimited);
        const std::uint64_t committed = KeyedValue(meminfo, "Committed_AS", 0);
        if (limit != Unlimited)
            Consider(room, limit > committed ? (limit - committed) * 1024 : 0, "under the system's commit limit");
    }
}

struct Mount {
    std::string Root;  // the part of the hierarchy mounted
    std::string Point; // where
};

// Where the memory controller's hierarchy is mounted: the cgroup2 mount for
// version 2, the cgroup mount with the "memory" option for version 1.
bool FindMount(bool version2, Mount& mount)
{
    std::istringstream lines(ReadSmallFile("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream before(line.substr(0, dash)), after(line.substr(dash + 3));
        std::string id, parent, device, root, point, fstype, source, options;
        before >> id >> parent >> device >> root >> point;
        after >> fstype >> source >> options;
        const bool match = version2 ? fstype == "cgroup2"
                                    : fstype == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        if (match) {
            mount = {root, point};
            return true;
        }
    }
    return false;
}

// The process's own pages that come from files (its program and libraries,
// "RssFile" in /proc/self/status): page cache the group would have to give
// back and read again and again to let the process go on.
std::uint64_t OwnFilePages()
{
    return KeyedValue(ReadSmallFile("/proc/self/status"), "RssFile", 0) * 1024;
}

// Room under the memory limit of the control group and of each of its
// parents up to the mount point.
void ConsiderControlGroup(MemoryRoom& room, const MemoryControlGroup& group)
{
    const std::uint64_t own = OwnFilePages();
    std::string folder = group.Folder;
    for (;;) {
        const std::uint64_t limit = NumberFile(folder + (group.Version2 ? "/memory.max" : "/memory.limit_in_bytes"));
        if (limit < NoLimitAbove) {
            const std::uint64_t used =
                NumberFile(folder + (group.Version2 ? "/memory.current" : "/memory.usage_in_bytes"));
            const std::string stat = ReadSmallFile(folder + "/memory.stat");
            // Page cache is given back when the group needs room, all but
            // the process's own code.
            const std::uint64_t cache = group.Version2
                ? KeyedValue(stat, "active_file", 0) + KeyedValue(stat, "inactive_file", 0)
                : KeyedValue(stat, "total_active_file", 0) + KeyedValue(stat, "total_inactive_file", 0);
            const std::uint64_t given = cache - std::min(cache, own);
            const std::uint64_t held = used == Unlimited ? 0 : used - std::min(used, given);
            Consider(room, limit > held ? limit - held : 0,
                     "under the memory limit of the control group " + folder);
        }
        if (folder.size() <= group.MountPoint.size())
            break;
        folder.erase(folder.find_last_of('/'));
    }
}

void ConsiderAddressSpace(MemoryRoom& room)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    std::istringstream statm(ReadSmallFile("/proc/self/statm"));
    std::uint64_t pages = 0;
    statm >> pages;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    Consider(room, limit.rlim_cur > used ? limit.rlim_cur - used : 0, "under the address-space limit (ulimit -v)");
}

} // namespace

std::vector<MemoryControlGroup> MemoryControlGroups()
{
    std::vector<MemoryControlGroup> groups;
    std::istringstream lines(ReadSmallFile("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        // "hierarchy-id:controllers:path"
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool version2 = id == "0" && controllers.empty();
        if (!version2 && ("," + controllers + ",").find(",memory,") == std::string::npos)
            continue;
        Mount mount;
        if (!FindMount(version2, mount))
            continue;
        std::string relative = line.substr(second + 1);
        if (mount.Root != "/") {
            if (relative.compare(0, mount.Root.size(), mount.Root) != 0)
                continue; // our group lies outside what is mounted here
            relative = relative.substr(mount.Root.size());
        }
        groups.push_back({mount.Point + (relative == "/" ? "" : relative), mount.Point, version2});
    }
    return groups;
}

MemoryRoom FreeMemory()
{
    MemoryRoom room;
    ConsiderSystem(room);
    for (const MemoryControlGroup& group : MemoryControlGroups())
        ConsiderControlGroup(room, group);
    ConsiderAddressSpace(room);
    return room;
}

std::string MegabytesText(std::uint64_t bytes)
{
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MB";
}

std::string WhyMemoryShort(std::uint64_t bytes, const std::string& what)
{
    if (bytes <= UncheckedMemoryBytes)
        return {};
    const std::uint64_t needed = bytes + MemoryMargin(bytes);
    const MemoryRoom room = FreeMemory();
    if (needed <= room.Bytes)
        return {};
    return "Not enough memory for " + what + ": it needs " + MegabytesText(needed) + ", and only "
           + std::to_string(room.Bytes >> 20) + " MB are free " + room.Limit;
}

bool IsMemoryShortage(const std::system_error& error)
{
    return error.code() == std::errc::not_enough_memory || error.code() == std::errc::resource_unavailable_try_again;
}

void RequireMemory(std::uint64_t bytes, const std::string& what)
{
    const std::string why = WhyMemoryShort(bytes, what);
    if (!why.empty())
        throw NotEnoughMemory(why);
}

} // namespace talvor
