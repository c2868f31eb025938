#pragma once

// How a map file separates its tokens, and so which names it can keep. The
// reader and everything that checks a name before it is written use these.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvor {

// White space between tokens: space, TAB, LF, VT, FF and CR.
constexpr bool IsTokenSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A word (a map or texture name) ends at white space or at a zero byte.
constexpr bool EndsWord(unsigned char c) { return c == 0 || IsTokenSpace(c); }

// Longest map or texture name a map file can hold, in bytes.
inline constexpr std::size_t MaxNameBytes = 255;

// Why `name` would not read back from a map file as it is, or empty when it
// would: a map file keeps a name as one word of 1 to 255 bytes.
std::string WhyNameWillNotReadBack(std::string_view name);

// The texture name Texture > Add gives the file at `path`: its name without
// the folder (on this system only '/' separates folders). Whether a map file
// keeps it is WhyNameWillNotReadBack's question.
std::string TextureNameOfFile(std::string_view path);

// A name's bytes as the editor shows them, in UTF-8: bytes that are valid
// UTF-8 are that text; anything else was written by an older, single-byte
// Windows program and is read as Windows-1252 (its five unassigned bytes
// as the control characters of the same value). Names typed in the editor
// or given by a script are stored as UTF-8, so a name nobody edits keeps
// its bytes.
std::string ShownNameText(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// A name or token as a message can show it: control bytes as \xHH and the
// zero byte as \0 (a message is a C string, which a zero byte would end).
std::string PrintableName(std::string_view name);

} // namespace talvor
