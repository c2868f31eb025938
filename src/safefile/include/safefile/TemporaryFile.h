#pragma once

#include "safefile/FileError.h"
#include "safefile/FileHandle.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace talvor {

// The temporary file a replacement is written to before it is put in its
// target's place: in the target's folder and locked (flock) by the process
// writing it until it is in place or removed. Where the file system can make
// a file without a name (O_TMPFILE), it has none until it is complete
// (LinkTemporary), so a save killed before then leaves nothing behind.
// Otherwise, and from then on, it is named ".NAME.tmp-" and 20 hexadecimal
// digits (NAME cut so that the whole name fits). Of the digits, 8 are random
// and 12 check NAME as the name holds it (cut or not), those 8 and the
// file's own inode number, so that the name alone proves it. No name a
// person types, and no copy of such a file, checks: a file whose name
// checks is one this program made, and nothing else is ever taken for a
// temporary.
struct TemporaryFile {
    FileHandle File;
    std::string Name; // empty while it has no name
    bool Locked = false; // false on a file system without locks (some network ones)
};

// Makes the temporary for the file `name` in `folder` (O_PATH; `folderPath`
// names it in messages) with `mode`, less the umask. `prepare` runs on the
// new file before it has a name: a failure there leaves nothing behind. A
// folder this user may not write in is refused with a message that says so.
TemporaryFile CreateTemporary(int folder, const std::string& folderPath, const std::string& name, mode_t mode,
                              const std::function<void(int fd)>& prepare, const FileFailure& failure);

// Gives a complete temporary that has no name yet one in `folder`: `name`
// itself when no file has that name, as a rename that replaces nothing
// would (true, and the temporary keeps no name of its own); otherwise its
// temporary name, for the caller to rename over `name` (false).
bool LinkTemporary(int folder, const std::string& name, TemporaryFile& temporary, const FileFailure& failure);

// Removes from `folder` (open for reading) the temporaries, of any file,
// that this program made and that no process holds a lock on: their saves
// were killed. A save in progress, in any process or PID namespace, holds
// its lock until it is done; where locks cannot be taken, nothing is
// removed. `replaced`, the file a save is about to replace, is never
// removed, whatever its name. One pass over the folder.
void RemoveStaleTemporaries(int folder, const std::optional<struct stat>& replaced);

} // namespace talvor
