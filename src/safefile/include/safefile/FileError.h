#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace talvor {

// A file that could not be read, written or replaced. The message names the
// file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    FileError(const std::string& message, std::string file, int error)
        : std::runtime_error(message), File(std::move(file)), SystemError(error) {}
    // The file as the message names it (empty when not known), and the
    // system's error number when the system refused (0 otherwise), for a
    // front end that reports errors by kind.
    std::string File;
    int SystemError = 0;
};

// "WHAT "PATH": the system's reason for `error`".
std::string SystemErrorText(const std::string& what, const std::string& path, int error);

// Raises FileError as "Cannot VERB "PATH": reason", the same way for every
// step of one operation on one file.
class FileFailure {
public:
    // `shown` names the file in messages where the user knows it by
    // another name than its path (a temporary file git hands over).
    FileFailure(std::string verb, std::string path, std::string shown = {})
        : Verb(std::move(verb)), FilePath(std::move(path)), ShownAs(shown.empty() ? FilePath : std::move(shown))
    {
    }
    const std::string& Path() const { return FilePath; }
    const std::string& Shown() const { return ShownAs; }
    // `error`, where not 0, is the system's number for such a failure (EISDIR
    // for a folder), for a front end that reports failures by kind.
    [[noreturn]] void Fail(const std::string& what, int error = 0) const;
    // With the system's reason for `error`.
    [[noreturn]] void FailWith(int error) const;

private:
    std::string Verb;
    std::string FilePath;
    std::string ShownAs;
};

} // namespace talvor
