#pragma once

// The quickest way through a cell list: whole lines in the forms the editor
// writes most, each read with a handful of vector instructions and no
// branch per field. Used by the cell parser; anything these lines do not
// cover is left to its other paths.

#include "mapdata/TTile.h"

#include <cstddef>

namespace talvor {

// Whether this processor can take ReadCommonLines (it needs SSSE3, which
// every x86-64 processor of the last fifteen years has; the program itself
// is built for plain x86-64).
bool CommonLinesAvailable();

// Reads up to `count` cells into cells[0], cells[1] ..., one a line, from `p`
// on, as long as the next line starts before `last` and is a common line:
// its first byte starts the cell, it holds exactly the cell's fields (a
// wall's eight, a floor's ten), each of one or two digits where a number may
// stand and one digit where a flag does, separated by single white-space
// bytes, and nothing but white space follows them up to the line's LF,
// within 24 bytes. Such a line reads token by token exactly as these fields,
// and the next cell starts after its LF. At least 32 bytes must be readable
// from every line start before `last`. Returns how many cells were read and
// moves `p` past the last line read.
std::size_t ReadCommonLines(const char*& p, const char* last, TTile* cells, std::size_t count);

} // namespace talvor
