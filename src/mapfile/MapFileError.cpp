/*
 * Builds the errors for a file that cannot be opened or used, keeping the path and the error
 * number as fields so that callers need not take the message apart.
 */
#include "mapfile/MapFileTypes.h"

namespace talvor {

MapFileError MapFileError::System(const std::string& verb, const std::string& path, int error)
{
    MapFileError failure(SystemErrorText("Cannot " + verb, path, error));
    failure.File = path;
    failure.SystemError = error;
    return failure;
}

MapFileError MapFileError::Refused(const std::string& path, const std::string& why, int error)
{
    MapFileError failure("Cannot open \"" + path + "\": " + why);
    failure.File = path;
    failure.SystemError = error;
    return failure;
}

} // namespace talvor
