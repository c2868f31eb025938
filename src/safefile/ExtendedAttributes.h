#pragma once

#include "safefile/FileError.h"

#include <string>
#include <vector>

namespace talvor {

// Gives the new file `to` the extended attributes of the old file `from`
// (ACLs included, where the file system keeps them) and takes away those
// `to` got from its folder (a default ACL) that `from` does not have.
// `from` is an O_PATH handle: its attributes are read through
// /proc/self/fd, from the very file that was checked, never from whatever a
// racing rename put under its name meanwhile. Returns, for the user, the
// attributes it could not keep (one it may not read, as on a file of mode
// 0200; one this user or the file system may not set); a failure to set one
// for another reason fails (FileError).
std::vector<std::string> CopyExtendedAttributes(int from, int to, const FileFailure& failure);

} // namespace talvor
