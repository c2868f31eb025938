#pragma once

#include "safefile/FileError.h"
#include "safefile/FileHandle.h"
#include "safefile/SaveTarget.h"
#include "safefile/TemporaryFile.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// Writes a new version of one file so that nothing else is ever replaced,
// truncated, deleted or created, and a failure at any moment leaves
// everything as it was. Knows nothing of what it writes: maps and rendered
// images both go through it.
//
// The target is the file the path names after following symbolic links, as
// FindSaveTarget finds and refuses it. The bytes go to a temporary file
// beside it (TemporaryFile), which where the file system allows it has no
// name until Replace(); temporaries in that folder, of any file, that this
// program made and that no process holds are left over from killed saves
// and are removed. Finish() gives the temporary the old file's permissions
// and extended attributes and flushes it to disk, and Replace() puts it in
// the target's place (a rename, or a link where nothing has the name yet).
// The owner and group are kept too; when they cannot be (another user's
// file, saved by someone who may not give files away), the save is refused
// before anything is written. A file with several names
// (hard links) is replaced under this name only, and Replace() says so.
//
// A write past the file size limit (ulimit -f) fails with "File too large"
// instead of killing the process.
class FileReplacement {
public:
    // `verb` begins messages: "Cannot VERB "PATH": reason", where the file
    // is PATH or, when given, `shown`. Throws FileError.
    FileReplacement(const std::string& path, const std::string& verb, const std::string& shown = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where to write the new contents.
    int Fd() const { return Temporary.File.Get(); }
    const std::string& Path() const { return Failure.Path(); }

    // The file that will be replaced, if there is one.
    const std::optional<struct stat>& Existing() const { return Target.Existing; }
    // True when the target is the file `info` describes (fstat/stat).
    bool Replaces(const struct stat& info) const;
    // True when `other` would put its file under the same name in the same
    // folder, whether or not a file is there yet.
    bool SameTarget(const FileReplacement& other) const;

    // Writes all of `bytes` to the temporary, after what was written
    // before. Throws FileError.
    void Write(std::string_view bytes);

    // Gives the temporary the old file's permissions and extended
    // attributes and flushes it to disk. Throws FileError.
    void Finish();
    // Puts the finished temporary in the target's place and flushes the
    // folder. Returns what the user should hear besides success: a hard
    // link split, extended attributes that could not be kept.
    std::vector<std::string> Replace();

    // "Cannot VERB "PATH": WHAT" as FileError.
    [[noreturn]] void Fail(const std::string& what) const { Failure.Fail(what); }
    // The same with the system's reason for `error`.
    [[noreturn]] void FailWith(int error) const { Failure.FailWith(error); }

private:
    // The steps of making one, in order.
    void RemoveStaleTemporaries();
    void CreateTemporary();
    void KeepOwner(int fd) const;

    void KeepExtendedAttributes();
    void KeepMode();
    void RequireRegularOrNothing() const;
    bool PutInPlace();
    std::string HardLinkNote() const;

    FileFailure Failure;
    SaveTarget Target;
    FileHandle ReadableFolder; // Target.Folder open for reading, when allowed
    TemporaryFile Temporary;
    std::vector<std::string> Notes;
    bool Renamed = false;
};

} // namespace talvor
