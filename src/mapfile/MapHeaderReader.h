#pragma once

#include "mapfile/MapHeader.h"
#include "TokenReader.h"

namespace talvor {

// Reads the header and the texture names; refuses (MapFileError) a file that
// ends before them, holds a token of the wrong form, has a width or height
// outside 1 to 9999, or announces more texture names than the rest of it
// can hold.
MapHeader ReadMapHeader(TokenReader& reader);

} // namespace talvor
