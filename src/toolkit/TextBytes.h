#pragma once

#include <string>
#include <string_view>

class QString;

// Texts in the toolkit are bytes, as map files hold them. Bytes that are
// valid UTF-8 show as that text; anything else was written by an older,
// single-byte Windows program and shows as Windows-1252. What the user types
// comes back as UTF-8. So a text that nobody edits keeps its bytes.
QString ShowBytes(std::string_view bytes);
std::string TypedBytes(const QString& text);
bool IsValidUtf8(std::string_view bytes);
