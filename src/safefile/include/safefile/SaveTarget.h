#pragma once

#include "safefile/FileError.h"
#include "safefile/FileHandle.h"

#include <sys/stat.h>

#include <optional>
#include <string>

namespace talvor {

// The file a save writes, and the folder that holds it.
struct SaveTarget {
    FileHandle Folder;      // the folder (O_PATH)
    std::string FolderPath; // that folder as the path and its links name it, for messages
    std::string Name;       // the file's name in Folder
    FileHandle File;        // the file there now, if there is one (O_PATH: nothing is opened)
    std::optional<struct stat> Existing; // what File was when it was found
};

// Finds the file that `failure.Path()` names by following its symbolic
// links one at a time, so that a dangling one gives the name to create (as a
// shell redirection would) and a loop or a link into /proc is seen. Refuses
// (FileError, nothing touched): a path of 4096 bytes or more (the system
// could not open it again), a target that exists and is not a regular file,
// a link into /proc (an open file of a process), a link loop, a link the
// kernel's protected-symlink rule would not follow, and a file this process
// may not write ("Permission denied", as cp says).
SaveTarget FindSaveTarget(const FileFailure& failure);

// "a folder", "a FIFO (named pipe)", "a symbolic link" ... for messages.
const char* FileKind(mode_t mode);

} // namespace talvor
