#pragma once

// Sorting 16 bytes at once into digits and white space (SSE2), for the cell
// parser's vector paths.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace talvor {

// Bit i of `digits` is set where byte i is a digit, bit i of `spaces` where
// it is white space (space, TAB, LF, VT, FF, CR).
inline void ClassifyTokenBytes(__m128i bytes, std::uint32_t& digits, std::uint32_t& spaces)
{
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i isControlSpace = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8('\r' - '\t')), fromTab);
    const __m128i isSpace = _mm_or_si128(isControlSpace, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    digits = static_cast<std::uint32_t>(_mm_movemask_epi8(isDigit));
    spaces = static_cast<std::uint32_t>(_mm_movemask_epi8(isSpace));
}

} // namespace talvor
#endif
