#pragma once

#include <string>
#include <string_view>

namespace talvor {

// `text` made safe to print on a terminal: control bytes (C0, DEL, and C1
// whether raw or UTF-8 encoded) and bytes that are not part of valid UTF-8
// are shown as \xHH, so a name in a map file cannot move the cursor, set
// the window title or clear the screen. Everything else is kept as it is.
std::string TerminalText(std::string_view text);

} // namespace talvor
