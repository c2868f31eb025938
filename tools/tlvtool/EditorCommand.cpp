#include "EditorCommand.h"

#include "mapfile/ConflictMarkers.h"

#include <unistd.h>

namespace talvor {

std::string EditorCommandLine(const std::string& file, std::int32_t x, std::int32_t y, const std::string& what)
{
    const std::string argument = file + ":" + std::to_string(x) + "," + std::to_string(y);
    // A name that begins with "-" would read as an option.
    return "open the first " + what + " in the editor: talvor-editor " + (!file.empty() && file.front() == '-' ? "-- " : "")
        + ShellWord(argument);
}

bool ReadOnTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

} // namespace talvor
