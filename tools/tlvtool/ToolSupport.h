#pragma once

// What every tlvtool command shares: the exit statuses, printing through
// the terminal escaping, and loading a map with the tool's messages.

#include "MapCellStream.h"
#include "MapFileTypes.h"
#include "MemoryBudget.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace talvor {

enum ExitStatus {
    Success = 0,
    UsageError = 1,
    FileRefused = 2,  // a file cannot be read or written, is not a map, or does not fit in memory
    EndedEarly = 3,   // a file ended before all its cells; the command did its job on the rest
    Findings = 4,     // check --strict found problems, or diff found differences
};

// The help text, printed by --help and after a usage error: every
// command's block, then what they share.
std::string Usage();

// Every line the tool prints about a file goes through here: names and
// paths come from files and command lines and may hold control bytes.
void PrintLine(std::FILE* stream, const std::string& text);

// "tlvtool: MESSAGE" on stderr; returns `status`.
int Fail(ExitStatus status, const std::string& message);
// The same followed by the usage; returns UsageError.
int UsageFailure(const std::string& message);
// "tlvtool: warning: MESSAGE" on stderr, unless it is empty.
void Warn(const std::string& message);
// The same for each of `messages`.
void Warn(const std::vector<std::string>& messages);

// What a step that ran out of memory outside the checked blocks reports:
// what it needed when that is known, and what is free.
std::string OutOfMemory(const std::string& step, const std::string& path, std::uint64_t needed = 0);

// What a command was doing, for its refusal when the work fails: "Cannot
// render \"map.tlv\": ..." for a memory shortage, and what the step's big
// block needed when memory ran out elsewhere.
struct CommandStep {
    std::string Verb;         // "render", "resize", ...
    std::string Path;         // the file it works on
    std::uint64_t Needed = 0; // bytes, when known
};

// Runs `work`, which returns an exit status, and turns what it throws into
// the refusal: the reason on stderr and exit status 2.
template <typename Work> int RefuseOnFailure(const CommandStep& step, Work&& work)
{
    try {
        return work();
    } catch (const NotEnoughMemory& error) {
        return Fail(FileRefused, "Cannot " + step.Verb + " \"" + step.Path + "\": " + error.what());
    } catch (const std::bad_alloc&) {
        return Fail(FileRefused, OutOfMemory(step.Verb, step.Path, step.Needed));
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
}

// How far a map's cells went, as the reader or a cell stream tells it.
struct CellsEnd {
    bool EarlyEnd = false;
    std::uint64_t CellsRead = 0;
    std::uint64_t CellCount = 0;
    bool PartialCell = false;
};
CellsEnd EndOf(const MapReadResult& result);
CellsEnd EndOf(const MapCellStream& stream);

// The warning for a file that ended among its cells (nothing when it did not).
void WarnEarlyEnd(const std::string& path, const CellsEnd& end);
// `status`, or EndedEarly with that warning when the file ended early.
int EndStatus(const std::string& path, const CellsEnd& end, int status = Success);

// Loads or reports; returns false after printing the reader's message.
bool Load(const std::string& path, MapReadResult& result);

// Whole decimal numbers from the command line ("007" is 7; no sign, no
// other base). False when the text is not one or is out of range.
bool ParseExtent(const std::string& text, std::int32_t& value); // 1 to 9999
bool ParseCount(const std::string& text, std::uint64_t& value);  // 0 and up

} // namespace talvor
