#pragma once

// What every tlvtool command shares: the exit statuses, printing through
// the terminal escaping, and loading a map with the tool's messages.

#include "MapFileTypes.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace talvor {

enum ExitStatus {
    Success = 0,
    UsageError = 1,
    FileRefused = 2,  // a file cannot be read or written, is not a map, or does not fit in memory
    EndedEarly = 3,   // a file ended before all its cells; the command did its job on the rest
    Findings = 4,     // check --strict found problems, or diff found differences
};

// The help text, printed by --help and after a usage error.
extern const char* const Usage;

// Every line the tool prints about a file goes through here: names and
// paths come from files and command lines and may hold control bytes.
void PrintLine(std::FILE* stream, const std::string& text);

// "tlvtool: MESSAGE" on stderr; returns `status`.
int Fail(ExitStatus status, const std::string& message);
// The same followed by the usage; returns UsageError.
int UsageFailure(const std::string& message);
// "tlvtool: warning: MESSAGE" on stderr, unless it is empty.
void Warn(const std::string& message);

// What a step that ran out of memory outside the checked blocks reports:
// what it needed when that is known, and what is free.
std::string OutOfMemory(const std::string& step, const std::string& path, std::uint64_t needed = 0);

// The warning for a file that ended among its cells.
void WarnEarlyEnd(const std::string& path, std::uint64_t cellsRead, std::uint64_t cellCount, bool partialCell);

// Loads or reports; returns false after printing the reader's message.
bool Load(const std::string& path, MapReadResult& result);

// Whole decimal numbers from the command line ("007" is 7; no sign, no
// other base). False when the text is not one or is out of range.
bool ParseExtent(const std::string& text, std::int32_t& value); // 1 to 9999
bool ParseCount(const std::string& text, std::uint64_t& value);  // 0 and up

} // namespace talvor
