#pragma once

#include "ByteIO.h"

#include <sys/stat.h>

#include <optional>
#include <string>

namespace talvor {

// Writes a new version of one file so that nothing else is ever replaced,
// truncated or deleted, and a failure at any moment leaves everything as
// it was. Maps and rendered images are written through it.
//
// The target is the file the path names after following symbolic links
// (a link to a file that does not exist yet creates that file, as a shell
// redirection would). It is refused, with the system's reason or a plain
// one, when it exists and is not a regular file (a folder, a device, a FIFO,
// a socket), when a link leads into /proc (an open file of a process), when
// the links loop, and when this process may not write it ("Permission
// denied", as cp says).
//
// The bytes go to a temporary file beside the target, ".NAME.tmp-XXXXXX"
// (NAME shortened so that the temporary's name fits), which the writing
// process holds an exclusive flock on. Temporaries of the same target that
// no process holds a lock on are left over from killed saves and are
// removed. Replace() gives the temporary the old file's owner, group,
// permissions and extended attributes (ACLs included, where the file system
// keeps them), flushes it to disk and renames it over the target. When the
// owner and group cannot be kept (another user's file, saved by someone who
// may not give files away), the save is refused before anything is written.
// A file with several names (hard links) is replaced under this name only;
// Replace() returns a note that says so.
//
// A write past the file size limit (ulimit -f) fails with "File too large"
// instead of killing the process.
class FileReplacement {
public:
    // `verb` begins messages: "Cannot VERB "PATH": reason". Throws MapFileError.
    FileReplacement(const std::string& path, const std::string& verb);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where to write the new contents.
    int Fd() const { return Temporary.Get(); }
    const std::string& Path() const { return UserPath; }

    // The file that will be replaced, if there is one.
    const std::optional<struct stat>& Existing() const { return Target; }
    // True when the target is the file `info` describes (fstat/stat).
    bool Replaces(const struct stat& info) const;

    // Gives the temporary the old file's permissions and extended
    // attributes and flushes it to disk. Throws MapFileError.
    void Finish();
    // Renames the finished temporary over the target and flushes the
    // folder. Returns a note for the user (a hard link split) or "".
    std::string Replace();

    // "Cannot VERB "PATH": WHAT" as MapFileError.
    [[noreturn]] void Fail(const std::string& what) const;
    // The same with the system's reason for `error`.
    [[noreturn]] void FailWith(int error) const;

private:
    void KeepOwner();
    void KeepExtendedAttributes();

    std::string UserPath;
    std::string Verb;
    FileHandle Folder;         // the folder that holds the target (O_PATH)
    FileHandle ReadableFolder; // the same, open for reading, when allowed
    std::string Name;          // the target's name in Folder
    std::optional<struct stat> Target;
    FileHandle Temporary;
    std::string TemporaryName;
    bool Renamed = false;
};

} // namespace talvor
