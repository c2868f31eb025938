/*
 * Reads the fields before the cells, in file order: name, width, height, capture-the-flag flag,
 * texture count and texture names. Each value is checked before the next is read, and an error
 * carries the byte offset of the bad value or of the place where the file ended. On return the
 * reader stands just after the last header token.
 */
#include "MapHeaderReader.h"

#include <algorithm>
#include <string>

namespace talvor {

namespace {

void RequireExtent(std::int32_t value, const char* what, std::uint64_t offset)
{
    if (!IsValidMapExtent(value))
        throw MapFileError(std::string("The ") + what + " " + std::to_string(value)
                               + " is outside 1 to 9999 (byte offset " + std::to_string(offset) + ")",
                           offset);
}

// A texture count is only a claim until the names are there: one the rest
// of the file cannot hold is refused before any name is read. Each name is
// at least one byte, and all but the last are followed by white space.
void RequireRoomForNames(const TokenReader& reader, std::int32_t count, std::uint64_t countOffset)
{
    const std::uint64_t end = reader.EndOffset();
    if (count <= 0 || end == ByteSource::UnknownEnd)
        return;
    // The inner minimum keeps the unsigned subtraction from wrapping if the reader stands past the
    // end.
    const std::uint64_t rest = end - std::min(end, reader.Offset());
    // Five bytes can hold three names, as in "a b c"; four bytes hold only two.
    const std::uint64_t fits = (rest + 1) / 2;
    if (static_cast<std::uint64_t>(count) > fits)
        throw MapFileError("The texture count " + std::to_string(count) + " is more than the rest of the file can hold: "
                               + std::to_string(rest) + " bytes have room for at most " + std::to_string(fits)
                               + (fits == 1 ? " name" : " names") + " (byte offset " + std::to_string(countOffset) + ")",
                           countOffset);
}

} // namespace

MapHeader ReadMapHeader(TokenReader& reader)
{
    MapHeader header;
    auto need = [&](bool present, const char* what) {
        if (!present)
            throw MapFileError(std::string("The file ends before ") + what + " (byte offset "
                                   + std::to_string(reader.Offset()) + ")",
                               reader.Offset());
    };
    need(reader.Word(header.Name, "the map name"), "the map name");
    // Number moves past its token, so the white space is skipped first and the token's start noted
    // for a later range error. The result of SkipSpace can be dropped because a missing number is
    // caught by the next `need`.
    std::uint64_t at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(header.Width, "the map width"), "the map width");
    RequireExtent(header.Width, "map width", at);
    at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(header.Height, "the map height"), "the map height");
    RequireExtent(header.Height, "map height", at);
    need(reader.Flag(header.CaptureTheFlag, "the capture-the-flag flag"), "the capture-the-flag flag");
    std::int32_t count = 0;
    at = (reader.SkipSpace(), reader.Offset());
    need(reader.Number(count, "the texture count"), "the texture count");
    header.TextureCount = count;
    RequireRoomForNames(reader, count, at);
    // A zero or negative count reads no names; TextureCount still keeps the number as the file
    // gave it.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!reader.Word(name, "a texture name"))
            throw MapFileError("The file ends after " + std::to_string(i) + " of the " + std::to_string(count)
                                   + " texture names it announces (byte offset " + std::to_string(reader.Offset())
                                   + ")",
                               reader.Offset());
        header.Textures.push_back(name);
    }
    header.Textures.shrink_to_fit();
    return header;
}

} // namespace talvor
