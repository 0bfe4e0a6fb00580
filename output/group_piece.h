#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes of a number run's text, held as two 64-bit words and added to
// byte by byte. Plain integer code, so every processor runs the same form.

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
