#pragma once

#include "mapfile/ByteIO.h"
#include "mapfile/MapFileTypes.h"
#include "mapfile/MapNames.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace talvor {

// The map file's token stream: words, numbers and flags separated by any
// amount of white space (IsTokenSpace). Reads its source in blocks, so a
// file of any size costs one buffer.
class TokenReader {
public:
    explicit TokenReader(ByteSource& source, std::uint64_t startOffset = 0,
                         std::size_t bufferSize = 1u << 20);

    // A buffer size for reading `bytes` bytes: the whole of a small file,
    // at most 1 MiB, and never less than the cell parser's fast path needs.
    static std::size_t BufferFor(std::uint64_t bytes)
    {
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(bytes + 1, 4096, 1u << 20));
    }

    // Skips white space, counting the line ends in it. False when nothing
    // but white space is left.
    bool SkipSpace()
    {
        for (;;) {
            while (Pos < End) {
                const auto c = static_cast<unsigned char>(*Pos);
                if (!IsTokenSpace(c))
                    return true;
                LineEnds += c == '\n';
                ++Pos;
            }
            if (!Fill())
                return false;
        }
    }

    // Whether the next token begins its line: a line end came after the
    // last token (the start of the stream counts as one). Only the line
    // ends SkipSpace passed count; the cell parser's fast paths, which step
    // over white space themselves, say what they passed (MarkToken,
    // MarkLineStart).
    bool NextTokenStartsLine() const { return LineEnds != LineEndsAtToken; }
    // How many line ends SkipSpace has passed, to tell whether a stretch of
    // tokens lies on one line.
    std::uint64_t LineEndsPassed() const { return LineEnds; }
    // A token was read past by other means: the next one begins its line
    // only if SkipSpace finds a line end before it.
    void MarkToken() { LineEndsAtToken = LineEnds; }
    // Stepped past a line end by other means: the next token begins a line.
    void MarkLineStart() { LineEndsAtToken = LineEnds - 1; }

    // The token forms. Each skips white space first; at the end of the file
    // it returns false and leaves `value` alone. A token that does not have
    // the form throws MapFileError naming `what` (see Describe below).
    bool Word(std::string& value, const char* what);
    bool Number(std::int32_t& value, const char* what);
    bool Flag(bool& value, const char* what);

    // Offset in the file of the next unread byte.
    std::uint64_t Offset() const { return Base + static_cast<std::uint64_t>(Pos - Buffer.get()); }
    // Offset at which the file ends, or ByteSource::UnknownEnd.
    std::uint64_t EndOffset() const { return Source.EndOffset(); }

    // Direct access to the buffered bytes for the cell parser's fast path.
    // Buffered() fills the buffer when it is empty and returns how many bytes
    // are buffered from Position() on.
    const char* Position() const { return Pos; }
    std::size_t Buffered() { return Fill() ? static_cast<std::size_t>(End - Pos) : 0; }
    void Advance(const char* to) { Pos = to; }
    // Moves what is left of the buffer to its front and tops it up, so that
    // at least `wanted` bytes are buffered unless the file ends first.
    std::size_t Prefetch(std::size_t wanted);
    // How many bytes the buffer holds at most (the most Prefetch can be asked for).
    std::size_t BufferCapacity() const { return Capacity; }

    // The text of the token that starts at the current position, shortened
    // and made printable, for error messages.
    std::string PeekTokenText();

    [[noreturn]] void Fail(const std::string& message, std::uint64_t offset);

private:
    bool Fill();
    bool NumberSlow(std::int32_t& value, const char* what);

    ByteSource& Source;
    std::unique_ptr<char[]> Buffer;
    std::size_t Capacity;
    const char* Pos;
    const char* End;
    std::uint64_t Base; // file offset of Buffer[0]
    std::uint64_t TokenStart = 0; // offset of the last number token begun
    bool AtEnd = false;
    std::uint64_t LineEnds = 1;        // line ends passed (the stream's start counts as one)
    std::uint64_t LineEndsAtToken = 0; // LineEnds when the last token began
};

} // namespace talvor
