/*
 * Checks names against what a map file can keep and makes them fit to show. WhyNameWillNotReadBack
 * returns a reason, or an empty string if the name would come back whole. PrintableName escapes
 * control bytes, while ShownNameText gives UTF-8 for names in either encoding.
 */
#include "mapfile/MapNames.h"

namespace talvor {

std::string WhyNameWillNotReadBack(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name.size() > MaxNameBytes)
        return "it is " + std::to_string(name.size()) + " bytes long, more than the 255 a map file keeps";
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0)
            return "it holds a zero byte, which ends a name in a map file";
        if (IsTokenSpace(c))
            return "it holds white space, and a map file keeps a name as one word";
    }
    return {};
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty name.
std::string TextureNameOfFile(std::string_view path)
{
    const auto cut = path.find_last_of('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// A tab becomes \x09, while bytes from 0x80 up pass unchanged. A backslash is not escaped, so the
// text is for reading and cannot be turned back into the name without doubt.
std::string PrintableName(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0) {
            text += "\\0";
        } else if (c < 0x20 || c == 0x7f) {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        } else {
            text += byte;
        }
    }
    return text;
}

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes three bytes at most, enough for values up to 0xFFFF and so for every entry of Cp1252High.
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        char32_t value;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 could only begin overlong forms, and F5 and up would pass U+10FFFF, so the
        // ranges leave them out.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; value = c & 0x1Fu; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; value = c & 0x0Fu; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; value = c & 0x07u; }
        else return false;
        // The index of the sequence's last byte must lie inside: E2 82 alone gives 0 + 2 against a
        // size of 2 and is refused before anything past the end is read.
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        // No overlong forms, surrogates or values past U+10FFFF.
        if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF
            || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// One invalid byte makes the whole name count as Windows-1252, including parts that would be valid
// UTF-8. A lone E9 becomes U+00E9, written C3 A9.
std::string ShownNameText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string text;
    // Only a starting size: bytes that the table maps to values such as 0x20AC take three, and the
    // string then grows.
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        AppendUtf8(text, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char32_t{c});
    }
    return text;
}

} // namespace talvor
