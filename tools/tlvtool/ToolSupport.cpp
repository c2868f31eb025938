#include "ToolSupport.h"

#include "MapFileIO.h"
#include "TerminalText.h"

#include <charconv>
#include <new>
#include <system_error>

namespace talvor {

void PrintLine(std::FILE* stream, const std::string& text)
{
    const std::string line = TerminalText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
}

int Fail(ExitStatus status, const std::string& message)
{
    PrintLine(stderr, "tlvtool: " + message);
    return status;
}

int UsageFailure(const std::string& message)
{
    PrintLine(stderr, "tlvtool: " + message);
    std::fputs("\n", stderr);
    std::fputs(Usage().c_str(), stderr);
    return UsageError;
}

void Warn(const std::string& message)
{
    if (!message.empty())
        PrintLine(stderr, "tlvtool: warning: " + message);
}

void Warn(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages)
        Warn(message);
}

std::string OutOfMemory(const std::string& step, const std::string& path, std::uint64_t needed)
{
    const MemoryRoom room = FreeMemory();
    return "Not enough memory to " + step + " \"" + path + "\"" + (needed ? ": it needs about " + MegabytesText(needed) + "," : ":")
           + " and " + std::to_string(room.Bytes >> 20) + " MB are free " + room.Limit;
}

CellsEnd EndOf(const MapReadResult& result)
{
    return {result.EarlyEnd, result.CellsRead, result.Map.Tiles.CellCount(), result.PartialCell};
}

CellsEnd EndOf(const MapCellStream& stream)
{
    return {stream.EndedEarly(), stream.CellsRead(), stream.CellCount(), stream.PartialCell()};
}

void WarnEarlyEnd(const std::string& path, const CellsEnd& end)
{
    if (!end.EarlyEnd)
        return;
    Warn("\"" + path + "\" ended after " + std::to_string(end.CellsRead) + " of " + std::to_string(end.CellCount)
         + " cells" + (end.PartialCell ? " (the next cell is incomplete)" : "")
         + "; the missing cells have their reset contents");
}

int EndStatus(const std::string& path, const CellsEnd& end, int status)
{
    if (!end.EarlyEnd)
        return status;
    WarnEarlyEnd(path, end);
    return EndedEarly;
}

bool Load(const std::string& path, MapReadResult& result)
{
    try {
        result = LoadMapFromPath(path);
        return true;
    } catch (const std::bad_alloc&) {
        Fail(FileRefused, OutOfMemory("load", path));
    } catch (const std::exception& error) {
        Fail(FileRefused, error.what());
    }
    return false;
}

namespace {

template <typename Number> bool ParseWhole(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && text[0] != '-' && ec == std::errc() && ptr == end;
}

} // namespace

bool ParseExtent(const std::string& text, std::int32_t& value)
{
    std::int32_t parsed = 0;
    if (!ParseWhole(text, parsed) || !IsValidMapExtent(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseCount(const std::string& text, std::uint64_t& value)
{
    return ParseWhole(text, value);
}

} // namespace talvor
