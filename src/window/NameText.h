#pragma once

#include <string>

// Names in map files are bytes. The editor shows and writes them as UTF-8;
// a name that is not valid UTF-8 comes from an older file written with a
// Windows code page and is shown as Windows-1252 text.
std::string NameForDisplay(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);

// Why a name cannot be written so that it reads back as it is, or empty
// when it can: a map file keeps a name as one word of 1 to 255 bytes.
std::string WhyNameWillNotReadBack(const std::string& name);
