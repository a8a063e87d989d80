#pragma once

// Texts read eight bytes at a time: the readers of EDS and XML files pass long
// runs of bytes that cannot end a run, where a test per byte cost most of the
// reading. A byte below n leaves its high bit in (w - n per byte) & ~w, and the
// lowest such byte is found exactly (a borrow only marks bytes above it).
#include <bit>
#include <cstdint>
#include <cstring>

namespace WordScan {

static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

inline std::uint64_t Load8(const unsigned char* p)
{
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bits of the bytes of w below n (n at most 0x80); exact up to the lowest.
constexpr std::uint64_t BytesBelow(std::uint64_t w, unsigned n)
{
    return (w - kEachByte * n) & ~w & kHighBits;
}

// The high bits of the bytes of w equal to c; exact up to the lowest.
constexpr std::uint64_t BytesEqual(std::uint64_t w, unsigned char c)
{
    return BytesBelow(w ^ (kEachByte * c), 1);
}

// The offset of the lowest byte that a non-zero mask marks.
constexpr unsigned FirstByte(std::uint64_t mask)
{
    return static_cast<unsigned>(std::countr_zero(mask)) / 8;
}

} // namespace WordScan
