/*
 * Cuts a stream of bytes into words, numbers and flags that may lie across the end of the buffer.
 * Fill replaces a used-up buffer, while Prefetch keeps the unread bytes and adds to them; both
 * move Base along, so that Offset stays true for error messages. Each token form skips white
 * space, marks the token for the line-start check and then parses; Flag builds on Number, which
 * leaves whatever its quick path cannot settle to NumberSlow.
 */
#include "TokenReader.h"

#include <cstring>

namespace talvor {

TokenReader::TokenReader(ByteSource& source, std::uint64_t startOffset, std::size_t bufferSize)
    : Source(source), Buffer(new char[bufferSize]), Capacity(bufferSize),
      Pos(Buffer.get()), End(Buffer.get()), Base(startOffset)
{
}

namespace {

// "the map width" -> "The map width", to begin a message.
std::string Capitalised(const char* what)
{
    std::string text(what);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace

bool TokenReader::Fill()
{
    if (Pos < End)
        return true;
    if (AtEnd)
        return false;
    // The used-up bytes count towards Base before the buffer is overwritten. At the end of the
    // file Pos and End both return to the front, and Offset then gives the end of the data.
    Base += static_cast<std::uint64_t>(End - Buffer.get());
    const std::size_t n = Source.Read(Buffer.get(), Capacity);
    Pos = Buffer.get();
    End = Pos + n;
    if (n == 0)
        AtEnd = true;
    return n != 0;
}

std::size_t TokenReader::Prefetch(std::size_t wanted)
{
    std::size_t have = static_cast<std::size_t>(End - Pos);
    if (have >= wanted || AtEnd)
        return have;
    // Unread bytes move to the front, so pointers from Position() no longer hold, though Offset()
    // is unchanged. `wanted` must not exceed Capacity, or a read with no room left could pass for
    // the end of the file.
    char* front = Buffer.get();
    Base += static_cast<std::uint64_t>(Pos - front);
    std::memmove(front, Pos, have);
    Pos = front;
    End = front + have;
    while (have < wanted) {
        const std::size_t n = Source.Read(front + have, Capacity - have);
        if (n == 0) {
            AtEnd = true;
            break;
        }
        have += n;
        // Updated after each read, so that bytes already fetched still count if the next read
        // throws; PeekTokenText relies on this.
        End = front + have;
    }
    return have;
}

void TokenReader::Fail(const std::string& message, std::uint64_t offset)
{
    throw MapFileError(message + " (byte offset " + std::to_string(offset) + ")", offset);
}

std::string TokenReader::PeekTokenText()
{
    // The same text wherever the buffer happens to end: top it up first. A
    // read that fails now only shortens the text; the error being reported
    // stays the one the user sees.
    try {
        Prefetch(std::min<std::size_t>(Capacity, 25));
    } catch (const MapFileError&) {
    }
    std::string token;
    for (const char* p = Pos; p < End && token.size() < 24; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsTokenSpace(c))
            break;
        token += *p;
        if (c == 0)
            break;
    }
    return PrintableName(token);
}

bool TokenReader::Word(std::string& value, const char* what)
{
    if (!SkipSpace())
        return false;
    MarkToken();
    const std::uint64_t start = Offset();
    std::string word;
    for (;;) {
        const char* run = Pos;
        while (Pos < End && !EndsWord(static_cast<unsigned char>(*Pos)))
            ++Pos;
        word.append(run, static_cast<std::size_t>(Pos - run));
        // Checked after each buffered piece, so an endless word is refused early instead of being
        // collected whole.
        if (word.size() > MaxNameBytes)
            Fail(Capitalised(what) + " is longer than 255 bytes", start);
        if (Pos < End || !Fill())
            break;
    }
    if (word.empty()) // a zero byte where a word should begin
        Fail(std::string("Expected ") + what + " but found a zero byte", start);
    // Assigned only now, so a word that fails leaves `value` as it was.
    value = std::move(word);
    return true;
}

bool TokenReader::Number(std::int32_t& value, const char* what)
{
    if (!SkipSpace())
        return false;
    MarkToken();
    TokenStart = Offset();
    // Fast path for the usual short token entirely inside the buffer.
    if (End - Pos > 16) {
        const char* p = Pos;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // A sign and eleven digits take 12 bytes, so with more than 16 buffered the loop needs no
        // check against End. Bytes below '0' wrap to a huge unsigned value and stop it as letters
        // do. Eleven digits, as in 00000000007, go to NumberSlow, which judges the value and not
        // the length.
        const char* digits = p;
        std::uint64_t v = 0;
        unsigned d;
        while ((d = static_cast<unsigned char>(*p) - '0') <= 9 && p - digits < 11) {
            v = v * 10 + d;
            ++p;
        }
        if (p > digits && p - digits < 11 && p < End) {
            if (v <= (negative ? 2147483648u : 2147483647u)) {
                value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
                Pos = p;
                return true;
            }
        }
    }
    // Pos has not moved, so the token is read again from its sign.
    return NumberSlow(value, what);
}

bool TokenReader::NumberSlow(std::int32_t& value, const char* what)
{
    const std::uint64_t start = Offset();
    bool negative = false;
    if (*Pos == '-' || *Pos == '+') {
        negative = *Pos == '-';
        ++Pos;
    }
    std::uint64_t v = 0;
    bool anyDigit = false;
    for (;;) {
        while (Pos < End) {
            const unsigned d = static_cast<unsigned char>(*Pos) - '0';
            if (d > 9)
                goto done;
            anyDigit = true;
            v = v * 10 + d;
            // Testing after each digit keeps `v` far from overflowing 64 bits. The limit is the
            // size of the lowest negative number; +2147483648 passes here and is refused after the
            // loop.
            if (v > 2147483648u)
                Fail(Capitalised(what) + " is outside the 32-bit range", start);
            ++Pos;
        }
        if (!Fill())
            break;
    }
done:
    if (!anyDigit) {
        std::string found = PeekTokenText();
        // The sign has been stepped over and may have left the buffer, so it is put back from
        // `negative`: "-x" is reported whole.
        if (Offset() != start) // a lone sign
            found = (negative ? "-" : "+") + found;
        Fail(std::string("Expected ") + what + " (a number) but found "
                 + (found.empty() ? std::string("the end of the file") : "\"" + found + "\""),
             start);
    }
    if (!negative && v > 2147483647u)
        Fail(Capitalised(what) + " is outside the 32-bit range", start);
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
    return true;
}

bool TokenReader::Flag(bool& value, const char* what)
{
    std::int32_t number = 0;
    if (!Number(number, what))
        return false;
    // The value counts, not the spelling: "01" and "+1" are accepted, 2 is not. Pos is already
    // past the number, hence TokenStart for the message.
    if (number != 0 && number != 1)
        Fail(Capitalised(what) + " must be 0 or 1, not " + std::to_string(number), TokenStart);
    value = number == 1;
    return true;
}

} // namespace talvor
