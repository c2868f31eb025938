/*
 * Gives the commands their shared way of talking to the user: escaped messages, exit statuses,
 * error texts and number parsing. Messages go through PrintLine, which escapes them, and then
 * WriteText, which remembers the first failed write to standard output so that StandardOutputError
 * can report it later. Functions that return a status print their message first, so a command can
 * return their result directly. The parsers return false on bad text and leave the message to the
 * caller.
 */
#include "ToolSupport.h"

#include "mapfile/MapFileIO.h"
#include "maprecords/TerminalText.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <new>
#include <system_error>

namespace talvor {

namespace {

// The errno of the first failed write to standard output, or 0 while there is none.
std::atomic<int> OutputError {0};

} // namespace

void WriteText(std::FILE* stream, std::string_view text)
{
    // errno is cleared first so that a value left by an earlier call is not taken for this write's
    // error. The exchange stores only while OutputError is still 0, which keeps the first cause.
    // Failed writes to other streams are ignored.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout) {
        int unset = 0;
        OutputError.compare_exchange_strong(unset, errno);
    }
}

int StandardOutputError()
{
    return OutputError;
}

void PrintLine(std::FILE* stream, const std::string& text)
{
    // The newline is added after the escaping, because TerminalText would show it as \x0A. For the
    // same reason a newline inside a message does not break the line.
    WriteText(stream, TerminalText(text) + "\n");
}

int Fail(ExitStatus status, const std::string& message)
{
    PrintLine(stderr, "tlvtool: " + message);
    return status;
}

int UsageFailure(const std::string& command, const std::string& message)
{
    PrintLine(stderr, "tlvtool: " + message);
    // With an empty command the hint reads 'tlvtool --help'; with "resize" it reads 'tlvtool
    // resize --help'.
    PrintLine(stderr, "Try 'tlvtool " + (command.empty() ? std::string() : command + " ") + "--help'.");
    return UsageError;
}

int WorstStatus(int a, int b)
{
    // The exit codes are not numbered by severity, so they are ranked here. EndedEarly (3) beats
    // Findings (4), and UsageError (1) beats both. Success and unlisted codes rank lowest, and a
    // tie returns `a`.
    auto rank = [](int status) {
        switch (status) {
        case FileRefused: return 4;
        case UsageError: return 3;
        case EndedEarly: return 2;
        case Findings: return 1;
        default: return 0;
        }
    };
    return rank(a) >= rank(b) ? a : b;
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
    // Free memory is read when the message is made. The shift by 20 rounds down to whole
    // megabytes, and a `needed` of 0 leaves the estimate out.
    const MemoryRoom room = FreeMemory();
    return "Not enough memory to " + step + " \"" + path + "\"" + (needed ? ": it needs about " + MegabytesText(needed) + "," : ":")
           + " and " + std::to_string(room.Bytes >> 20) + " MB are free " + room.Limit;
}

void WarnEarlyEnd(const std::string& path, const CellsEnd& end)
{
    Warn(EarlyEndText(path, end));
}

int EndStatus(const std::string& path, const CellsEnd& end, int status)
{
    if (!end.EarlyEnd)
        return status;
    // An early end replaces the status passed in, whatever it was, after the warning is printed.
    WarnEarlyEnd(path, end);
    return EndedEarly;
}

namespace {

void WarnOffTheirLines(const std::string& name, const std::string& text)
{
    if (!text.empty())
        Warn("\"" + name + "\": " + text);
}

} // namespace

void WarnCellsOffTheirLines(const std::string& name, MapCellStream& stream)
{
    WarnOffTheirLines(name, CellsOffTheirLinesText(stream.OffTheirLines(), stream.Header().Height));
}

std::string StepFailureText(const CommandStep& step, const std::exception& error)
{
    // The two memory errors get the step's verb and path added, since a plain bad_alloc names
    // neither. Other exceptions are shown by their own text alone.
    if (dynamic_cast<const NotEnoughMemory*>(&error))
        return "Cannot " + step.Verb + " \"" + step.Path + "\": " + error.what();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return OutOfMemory(step.Verb, step.Path, step.Needed);
    return error.what();
}

std::string RefusalText(const std::exception& error, const std::string& name)
{
    return StepFailureText({"load", name}, error);
}


namespace {

template <typename Number> bool ParseWhole(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading space or '+', and reports overflow in `ec`. The '-' test also
    // refuses "-0", which would parse as 0 for a signed type. Requiring ptr == end refuses "12x",
    // but `value` already holds 12 by then.
    return !text.empty() && text[0] != '-' && ec == std::errc() && ptr == end;
}

} // namespace

bool ParseExtent(const std::string& text, std::int32_t& value)
{
    // Parsed into a local, so the caller's value changes only when the text is a whole number and
    // a valid extent.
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

bool ParseNumberPair(const std::string& text, std::int32_t& x, std::int32_t& y)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // Each half must be used up completely: "3,-2" gives 3 and -2, while "3, 2" and "3,2,1" are
    // refused. A refused text may already have changed x or y.
    const auto first = std::from_chars(begin, begin + comma, x);
    const auto second = std::from_chars(begin + comma + 1, end, y);
    return first.ec == std::errc() && first.ptr == begin + comma && second.ec == std::errc() && second.ptr == end;
}

bool ParseMergeOffset(const std::string& text, std::optional<CellOffset>& offset)
{
    CellOffset parsed;
    // Both limits are allowed. The offset is set only after both numbers pass, so a refused text
    // leaves the caller's optional as it was.
    auto inRange = [](std::int32_t value) { return value >= -MostMergeOffset && value <= MostMergeOffset; };
    if (!ParseNumberPair(text, parsed.Dx, parsed.Dy) || !inRange(parsed.Dx) || !inRange(parsed.Dy))
        return false;
    offset = parsed;
    return true;
}

} // namespace talvor
