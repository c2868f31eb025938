#include "mapfile/ConflictMarkers.h"

#include "safefile/FileError.h"

#include <sys/stat.h>

#include <memory>
#include <string_view>
#include <vector>

namespace talvor {

std::optional<std::uint64_t> ConflictMarkersLine(const MapBytes& bytes)
{
    // git's marker is seven '<' at the start of a line, then a space and
    // the side's label, or the line's end.
    constexpr int MarkerLength = 7;
    std::uint64_t line = 1;
    int matched = 0; // the '<' seen at this line's start; -1 once it cannot be a marker
    try {
        const std::unique_ptr<ByteSource> source = bytes.Range(0, bytes.Size());
        std::vector<char> buffer(1u << 16);
        for (std::size_t n; (n = source->Read(buffer.data(), buffer.size())) > 0;) {
            for (std::size_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                if (matched == MarkerLength && (c == ' ' || c == '\r' || c == '\n'))
                    return line;
                if (c == '\n') {
                    ++line;
                    matched = 0;
                } else if (matched >= 0 && matched < MarkerLength && c == '<') {
                    ++matched;
                } else {
                    matched = -1;
                }
            }
        }
    } catch (const FileError&) {
        // The file can no longer be read: the refusal goes as the reader gave it.
        return std::nullopt;
    }
    if (matched == MarkerLength)
        return line;
    return std::nullopt;
}

std::string ShellWord(const std::string& word)
{
    bool plain = !word.empty();
    bool control = false;
    for (const char c : word) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
        plain = plain && safe;
        const auto byte = static_cast<unsigned char>(c);
        control = control || byte < 0x20 || byte == 0x7f;
    }
    if (plain)
        return word;
    if (!control) {
        std::string quoted = "'";
        for (const char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    // Control bytes would be taken as they are, or shown as something else,
    // inside plain quotes: $'...' names each one.
    static const char hex[] = "0123456789abcdef";
    std::string quoted = "$'";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte != 0x7f) {
            quoted += c;
        } else {
            quoted += "\\x";
            quoted += hex[byte >> 4];
            quoted += hex[byte & 15];
        }
    }
    return quoted + "'";
}

std::string ConflictMarkersText(const std::string& path, std::uint64_t line)
{
    // A name that is no file here ("<stdin>", "arena.tlv (theirs)" for a
    // side git hands its merge driver) gets no command to paste.
    struct stat info {};
    const bool named = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return "the file holds a text merge's conflict markers at line " + std::to_string(line)
           + " (git merged it as text; run \"tlvtool git-setup\" once in this clone, then "
           + (named ? "\"git checkout -m " + ShellWord(path) + "\"" : std::string("\"git checkout -m\" on the map's path"))
           + " to merge it again as a map)";
}

} // namespace talvor
