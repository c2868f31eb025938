#pragma once

#include <string>

// Names in map files are bytes. The editor shows and writes them as UTF-8;
// a name that is not valid UTF-8 comes from an older file written with a
// Windows code page and is shown as Windows-1252 text.
std::string NameForDisplay(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
