#pragma once

#include "toolkit/Types.h"

#include <cstdint>
#include <optional>
#include <string>

// The strict string-to-integer conversion: optional leading spaces, then
// either an optional sign and decimal digits that fit 32 bits, or (without a
// sign) "$", "x", "X", "0x" or "0X" and hexadecimal digits whose value fits
// 32 bits, read as two's complement. Nothing may follow.
std::optional<std::int32_t> TryStrToInt(const std::string& text);

// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);

// The part of a path after its last folder separator.
std::string ExtractFileName(const std::string& path);
