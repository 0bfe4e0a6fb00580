#pragma once

// Sixteen bytes of a number run's text, added to byte by byte: in an SSE2
// register where the processor has one (every x86-64 does), else in two
// words. GROUP_PIECE_PORTABLE picks the words anywhere, for the tests.

#if !defined(GROUP_PIECE_PORTABLE) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))

#include <emmintrin.h>

using group_piece = __m128i;

// The sixteen bytes at `bytes`.
inline group_piece load_piece(const char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); // NOLINT: the SSE2 interface
}

// Writes `value` to the sixteen bytes at `bytes`.
inline void store_piece(char* bytes, group_piece value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value); // NOLINT: the SSE2 interface
}

// Each byte of `value` plus the same byte of `step`, wrapping within the byte.
inline group_piece add_bytes(group_piece value, group_piece step)
{
    return _mm_add_epi8(value, step);
}

#else

#include <array>
#include <cstdint>
#include <cstring>

using group_piece = std::array<std::uint64_t, 2>;

// The sixteen bytes at `bytes`.
inline group_piece load_piece(const char* bytes)
{
    group_piece value;
    std::memcpy(value.data(), bytes, sizeof value);
    return value;
}

// Writes `value` to the sixteen bytes at `bytes`.
inline void store_piece(char* bytes, group_piece value)
{
    std::memcpy(bytes, value.data(), sizeof value);
}

// Each byte of `value` plus the same byte of `step`, wrapping within the byte:
// the low seven bits of each byte are added with no carry out of the byte,
// and the top bit is then set as a sum without carry would set it.
inline group_piece add_bytes(group_piece value, group_piece step)
{
    constexpr std::uint64_t top_bits = 0x8080808080808080U;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::uint64_t a = value[i];
        const std::uint64_t b = step[i];
        value[i] = ((a & ~top_bits) + (b & ~top_bits)) ^ ((a ^ b) & top_bits);
    }
    return value;
}

#endif
