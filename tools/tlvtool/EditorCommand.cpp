#include "EditorCommand.h"

#include "TerminalText.h"

#include <unistd.h>

#include <string_view>

namespace talvor {

namespace {

bool LeftAlone(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

} // namespace

std::string ShellWord(const std::string& word)
{
    bool plain = !word.empty();
    for (const char c : word)
        plain = plain && LeftAlone(c);
    if (plain)
        return word;
    if (TerminalText(word) == word) {
        std::string quoted = "'";
        for (const char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    static const char hex[] = "0123456789abcdef";
    std::string quoted = "$'";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            quoted += c;
        } else {
            quoted += "\\x";
            quoted += hex[byte >> 4];
            quoted += hex[byte & 15];
        }
    }
    return quoted + "'";
}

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
