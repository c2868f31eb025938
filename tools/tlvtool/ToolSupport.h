#pragma once

// What every tlvtool command shares: the exit statuses, printing through
// the terminal escaping, and loading a map with the tool's messages.

#include "mapfile/EarlyEnd.h"
#include "mapedit/MapMerge.h"
#include "maprecords/ResizeWords.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/MapInput.h"
#include "system/MemoryBudget.h"
#include "mapcompare/ResizeAlignment.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

enum ExitStatus {
    Success = 0,
    UsageError = 1,
    FileRefused = 2,  // a file cannot be read or written, is not a map, or does not fit in memory
    EndedEarly = 3,   // a file ended before all its cells; the command did its job on the rest
    Findings = 4,     // check --strict found problems, or diff found differences
    // merge: the merged map holds conflicts. A merge driver's "not clean"
    // is any status but 0; this is the one git's own merges use.
    MergeConflicts = 1,
};

// The status of a run over several files: the worst of theirs, in the order
// 2 (refused), 1 (usage), 3 (ended early), 4 (findings), 0.
int WorstStatus(int a, int b);

// The help text, printed by --help: every command's block, then what they
// share.
std::string Usage();
// One command's help, printed by `tlvtool COMMAND --help`: its block alone.
std::string CommandUsage(const std::string& command);

// Every line the tool prints about a file goes through here: names and
// paths come from files and command lines and may hold control bytes.
void PrintLine(std::FILE* stream, const std::string& text);

// Writes `text` as it is. Every write to the standard streams goes through
// here, which keeps the reason of the first write to standard output that
// fails: that error is reported at the end, when the reason may be long
// gone from errno (or was set on another thread).
void WriteText(std::FILE* stream, std::string_view text);
// WriteText to standard output, for lines written in blocks (LineOutput).
inline void WriteToStandardOutput(std::string_view text) { WriteText(stdout, text); }
// That reason, or 0 while no write has failed.
int StandardOutputError();

// "tlvtool: MESSAGE" on stderr; returns `status`.
int Fail(ExitStatus status, const std::string& message);
// A usage error: "tlvtool: MESSAGE" and "Try 'tlvtool COMMAND --help'." on
// stderr ("Try 'tlvtool --help'." without a command); returns UsageError.
int UsageFailure(const std::string& command, const std::string& message);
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

// Why `step` failed with `error`, as its refusal says it: the error's own
// message, or the memory the step lacked.
std::string StepFailureText(const CommandStep& step, const std::exception& error);

// Runs `work`, which returns an exit status, and turns what it throws into
// the refusal: the reason on stderr and exit status 2.
template <typename Work> int RefuseOnFailure(const CommandStep& step, Work&& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        return Fail(FileRefused, StepFailureText(step, error));
    }
}

// How far a map's cells went, as the reader or a cell stream tells it.

// EarlyEndText (mapfile/EarlyEnd.h) as a warning.
void WarnEarlyEnd(const std::string& path, const CellsEnd& end);
// `status`, or EndedEarly with that warning when the file ended early.
int EndStatus(const std::string& path, const CellsEnd& end, int status = Success);

// Why a map could not be read, as the tool reports it, from what the
// reading threw: the reader's message, or the memory it lacked.
std::string RefusalText(const std::exception& error, const std::string& name);
// The warning for a file whose cells stop standing one a line (nothing
// when they do not): the map is used as the file reads all the same.
void WarnCellsOffTheirLines(const std::string& name, MapCellStream& stream);

// Counted: "1 wall", "2 walls" (maprecords/ResizeWords.h).

// Whole decimal numbers from the command line ("007" is 7; no sign, no
// other base). False when the text is not one or is out of range.
bool ParseExtent(const std::string& text, std::int32_t& value); // 1 to 9999
bool ParseCount(const std::string& text, std::uint64_t& value);  // 0 and up
// "X,Y": two whole decimal numbers, each with a minus sign or none.
bool ParseNumberPair(const std::string& text, std::int32_t& x, std::int32_t& y);

// A merge's given offset, "DX,DY", each within MostMergeOffset.
bool ParseMergeOffset(const std::string& text, std::optional<CellOffset>& offset);

} // namespace talvor
