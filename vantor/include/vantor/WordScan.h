#pragma once

// Texts read eight bytes at a time: the readers of EDS and XML files pass long
// runs of bytes that cannot end a run, where a test per byte cost most of the
// reading, and the keyed containers hash and compare their keys so. A byte
// below n leaves its high bit in (w - n per byte) & ~w, and the lowest such
// byte is found exactly (a borrow only marks bytes above it).
#include <bit>
#include <cstddef>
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

// The first n bytes (n below 8) of a text as a word, the rest zero.
inline std::uint64_t LoadPart(const unsigned char* p, std::size_t n)
{
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

// w with its bytes 'a'..'z' made upper case, as CString::UpperChar makes each byte.
// Exact for every byte: the sums on the low seven bits never carry into the next.
constexpr std::uint64_t UpperAscii(std::uint64_t w)
{
    const std::uint64_t low7 = w & ~kHighBits;
    const std::uint64_t fromA = low7 + kEachByte * (0x80 - 'a');
    const std::uint64_t pastZ = low7 + kEachByte * (0x80 - 'z' - 1);
    return w ^ ((fromA & ~pastZ & ~w & kHighBits) >> 2);
}

// The offset of the lowest byte that a non-zero mask marks.
constexpr unsigned FirstByte(std::uint64_t mask)
{
    return static_cast<unsigned>(std::countr_zero(mask)) / 8;
}

} // namespace WordScan
