/*
 * Makes any bytes printable on one line: printable ASCII and valid printable UTF-8 stay, a
 * backslash is doubled, and each other byte, TAB and line feed included, becomes \x and two hex
 * digits.
 */
#include "maprecords/TerminalText.h"

namespace talvor {

namespace {

void AppendEscaped(std::string& out, unsigned char byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

// Length of the valid UTF-8 sequence at `text[i]` that encodes a printable
// character (not a C1 control nor a bidirectional one), or 0.
std::size_t PrintableSequence(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t value;
    // C0 and C1 could only begin overlong forms, so they are no lead bytes here.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        value = c & 0x07;
    } else {
        return 0;
    }
    if (i + extra >= text.size())
        return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, values past Unicode's end, surrogates and the C1 controls.
    if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF
        || (value >= 0xD800 && value <= 0xDFFF) || value <= 0x9F)
        return 0;
    if ((value >= 0x202A && value <= 0x202E) || (value >= 0x2066 && value <= 0x2069))
        return 0; // bidirectional controls
    return extra + 1;
}

} // namespace

std::string TerminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Doubling keeps a backslash in the input apart from an escape: a typed \x1B comes out as
        // \\x1B, the byte 1B as \x1B.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? PrintableSequence(text, i) : 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only this one byte is escaped; the next is tried afresh, so a broken sequence does
            // not swallow the valid text after it.
            AppendEscaped(out, c);
            ++i;
        }
    }
    return out;
}

} // namespace talvor
