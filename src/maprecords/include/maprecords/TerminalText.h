#pragma once

#include <string>
#include <string_view>

namespace talvor {

// `text` made safe to print on a terminal: control bytes (C0, DEL, and C1
// whether raw or UTF-8 encoded), the bidirectional controls (U+202A to
// U+202E, U+2066 to U+2069, which reorder what follows them on the line) and
// bytes that are not part of valid UTF-8 are shown as \xHH, so a name in a
// map file cannot move the cursor, set the window title, clear the screen or
// make a line read other than it is. A backslash is shown as \\, so that
// the text can be read back byte for byte: "A\x1BB" is the escape byte, and
// "A\\x1BB" the four characters. Everything else is kept as it is.
std::string TerminalText(std::string_view text);

} // namespace talvor
