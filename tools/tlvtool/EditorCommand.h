#pragma once

// The editor command that opens a map at a cell, for the last line of a
// report that a person reads on a terminal.

#include <cstdint>
#include <cstdio>
#include <string>

namespace talvor {

// "open the first in the editor: talvor-editor 'FILE:X,Y'", the first of
// `what` being the cell the command opens.
std::string EditorCommandLine(const std::string& file, std::int32_t x, std::int32_t y, const std::string& what);

// Whether `stream` is a terminal, where a person reads it; scripts that
// read a report through a pipe or a file never get the line.
bool ReadOnTerminal(std::FILE* stream);

} // namespace talvor
