/*
 * Converts text to 32-bit integers and cuts file names out of paths. TryStrToInt skips leading
 * spaces, then reads either hexadecimal or signed decimal up to the very end, so a trailing space
 * makes it fail. StrToInt turns that empty result into an EConvertError.
 */
#include "toolkit/SysUtils.h"

std::optional<std::int32_t> TryStrToInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return std::nullopt;

    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::size_t hexStart = std::string::npos;
    // A prefix of $, x or 0x selects hexadecimal; a sign before it leads to the decimal branch,
    // which refuses the prefix.
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X')
        hexStart = i + 1;
    else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        hexStart = i + 2;
    if (hexStart != std::string::npos) {
        if (hexStart == text.size())
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t j = hexStart; j < text.size(); ++j) {
            const int d = hexDigit(text[j]);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
            // Checking after each digit keeps the 64-bit value from ever overflowing.
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Hexadecimal gives the bit pattern, so "$FFFFFFFF" becomes -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // The limit is one above the largest positive value, because "-2147483648" is valid; the
        // check after the loop refuses that magnitude without a minus.
        if (value > 2147483648u)
            return std::nullopt;
    }
    if (!negative && value > 2147483647u)
        return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::int32_t>(value);
}

std::int32_t StrToInt(const std::string& text)
{
    if (const auto value = TryStrToInt(text))
        return *value;
    throw EConvertError("'" + text + "' is not a valid integer value");
}

std::string ExtractFileName(const std::string& path)
{
    // On this system only '/' separates folders; a backslash or a colon is
    // an ordinary character of a file name.
    const auto cut = path.find_last_of('/');
    // A path ending in '/' gives an empty name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
