#pragma once

#include <cstdint>

namespace talvor {

// Moments of one read, in seconds from its start, for the benchmark. A
// moment that did not happen (no second thread) stays 0.
struct MapReadPhases {
    double Header = 0; // header and texture names read
    double Grid = 0;   // grid made (and the split planned, when it is planned beside it)
    double Split = 0;  // split planned
    double Head = 0;   // this thread's cells read
    double Tail = 0;   // the second thread's cells read
    double Done = 0;   // every cell in place
};

// The ways of reading a cell the reader may take. Every file reads the same
// whichever is allowed; the choice is there so that tests and the fuzzer can
// hold the fast ways against the careful one, which reads any token form.
enum class CellPaths {
    Careful, // token by token, every form and every error message
    Scalar,  // plus a byte-by-byte fast path for cells of plain digits
    All,     // plus vector paths for the common lines (x86-64)
};

// How the reader goes about a file. The defaults are what the editor and
// tlvtool use; the fuzzer bounds its memory and makes small files take the
// two-thread path too.
struct MapReadOptions {
    // A declared size of more cells than this is refused before any grid is made.
    std::uint64_t MaxCells = ~std::uint64_t{0};
    // Two threads share the cell list when it holds at least this many
    // bytes and the map at least this many cells; otherwise one reads it all.
    std::uint64_t TwoThreadBytes = 32u << 20;
    std::uint64_t TwoThreadCells = 1024;
    CellPaths Paths = CellPaths::All;
    // When set, learns how long each phase took.
    MapReadPhases* Phases = nullptr;
};

} // namespace talvor
