/*
 * Words a failure as one line of text and throws it as FileError, along with the file's shown name
 * and the error number.
 */
#include "safefile/FileError.h"

#include <cstring>

namespace talvor {

std::string SystemErrorText(const std::string& what, const std::string& path, int error)
{
    return what + " \"" + path + "\": " + std::strerror(error);
}

void FileFailure::Fail(const std::string& what, int error) const
{
    throw FileError("Cannot " + Verb + " \"" + ShownAs + "\": " + what, ShownAs, error);
}

void FileFailure::FailWith(int error) const
{
    // Verb "save" with ENOSPC gives: Cannot save "a.map": No space left on device.
    throw FileError(SystemErrorText("Cannot " + Verb, ShownAs, error), ShownAs, error);
}

} // namespace talvor
