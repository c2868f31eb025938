#include "ExtendedAttributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace talvor {

namespace {

// The names in a list filled by `list` (listxattr or flistxattr), or the
// error that stopped it (0 when none).
int ListNames(const std::function<ssize_t(char*, std::size_t)>& list, std::vector<std::string>& names)
{
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno; // a file system without them
        std::vector<char> buffer(static_cast<std::size_t>(size));
        const ssize_t got = list(buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return errno;
        for (const char* p = buffer.data(); p < buffer.data() + got; p += std::strlen(p) + 1)
            names.emplace_back(p);
        return 0;
    }
}

// The value of `name` as `get` (getxattr or fgetxattr) reads it, or the error.
int ReadValue(const std::function<ssize_t(const char*, void*, std::size_t)>& get, const std::string& name,
              std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = get(name.c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = get(name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return errno;
        value.resize(static_cast<std::size_t>(got));
        return 0;
    }
}

bool IsPrivilegedAttribute(const std::string& name)
{
    return name.rfind("security.", 0) == 0 || name.rfind("trusted.", 0) == 0;
}

} // namespace

std::vector<std::string> CopyExtendedAttributes(int from, int to, const FileFailure& failure)
{
    const std::string self = "/proc/self/fd/" + std::to_string(from);
    std::vector<std::string> names;
    int error = ListNames([&](char* list, std::size_t size) { return ::listxattr(self.c_str(), list, size); }, names);
    const bool noProc = error == ENOENT;
    if (noProc) // newer systems read them from the handle itself
        error = ListNames([&](char* list, std::size_t size) { return ::flistxattr(from, list, size); }, names);
    if (error != 0)
        return {"\"" + failure.Shown() + "\" was saved without any extended attributes it may have had: they could not "
                + "be read (" + std::strerror(error) + ")"};
    const auto get = [&](const char* name, void* value, std::size_t size) {
        return noProc ? ::fgetxattr(from, name, value, size) : ::getxattr(self.c_str(), name, value, size);
    };

    std::vector<std::string> lost;
    std::vector<char> value, present;
    for (const std::string& name : names) {
        error = ReadValue(get, name, value);
        if (error != 0) {
            lost.push_back("\"" + name + "\" (it cannot be read: " + std::strerror(error) + ")");
            continue;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        error = errno;
        // What the new file already has (a security label given by the
        // system, say) needs no setting.
        if (ReadValue([&](const char* n, void* v, std::size_t s) { return ::fgetxattr(to, n, v, s); }, name, present)
                == 0
            && present == value)
            continue;
        if (error == ENOTSUP || error == EOPNOTSUPP || ((error == EPERM || error == EACCES) && IsPrivilegedAttribute(name))) {
            lost.push_back("\"" + name + "\" (it cannot be set: " + std::strerror(error) + ")");
            continue;
        }
        failure.Fail("cannot keep its extended attribute \"" + name + "\" (" + std::strerror(error)
                     + "); nothing was changed");
    }
    // What the new file got from its folder but the old did not have.
    std::vector<std::string> given;
    ListNames([&](char* list, std::size_t size) { return ::flistxattr(to, list, size); }, given);
    for (const std::string& name : given)
        if (std::find(names.begin(), names.end(), name) == names.end())
            ::fremovexattr(to, name.c_str());

    if (lost.empty())
        return {};
    std::string note = "\"" + failure.Shown() + "\" was saved without its extended attribute"
                       + (lost.size() == 1 ? " " : "s ");
    for (std::size_t i = 0; i < lost.size(); ++i)
        note += (i ? ", " : "") + lost[i];
    return {note};
}

} // namespace talvor
