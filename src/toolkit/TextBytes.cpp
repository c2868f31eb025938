/*
 * Turns stored bytes into text for display, and typed text back into bytes. ShowBytes has
 * IsValidUtf8 judge the whole text and then uses one decoding for all of it, so a single malformed
 * byte changes how every non-ASCII character in that text is shown.
 */
#include "TextBytes.h"

#include <QString>

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        char32_t value;
        if (c < 0x80) { ++i; continue; }
        // 0xC0 and 0xC1 could only begin overlong two-byte forms; leaving them out here saves a
        // range test for extra == 1 below.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; value = c & 0x1Fu; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; value = c & 0x0Fu; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; value = c & 0x07u; }
        else return false;
        // Refuses a sequence cut off by the end of the text, before its bytes are read.
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // For 0xE2 0x82 0xAC the value goes from 0x2 to 0x82 to 0x20AC.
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

QString ShowBytes(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // Only 0x80 to 0x9F use the table; 0xE9 stays U+00E9.
        text += QChar(c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t{c});
    }
    return text;
}

std::string TypedBytes(const QString& text) { return text.toStdString(); }
