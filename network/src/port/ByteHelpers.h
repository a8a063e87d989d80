// The stack's memory and byte helpers: a zeroed allocation with the stack's size limit,
// and the copy/fill/compare/swap primitives its layers use.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>

namespace eip {

inline constexpr std::size_t MAX_STACK_ALLOCATION = 65534;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using StackBlock = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Zero-filled, or null for more than 65,534 bytes (or when the heap is out).
inline StackBlock AllocZeroed(std::size_t n)
{
    if (n > MAX_STACK_ALLOCATION) {
        return nullptr;
    }
    return StackBlock(static_cast<std::uint8_t*>(std::calloc(n == 0 ? 1 : n, 1)));
}

inline void CopyBytes(void* pDst, const void* pSrc, std::size_t n)
{
    if (n != 0) {
        std::memmove(pDst, pSrc, n);
    }
}
inline void CopyWords(std::uint16_t* pDst, const std::uint16_t* pSrc, std::size_t n) { CopyBytes(pDst, pSrc, 2 * n); }
inline void CopyDwords(std::uint32_t* pDst, const std::uint32_t* pSrc, std::size_t n) { CopyBytes(pDst, pSrc, 4 * n); }
inline void FillBytes(void* pDst, std::uint8_t by, std::size_t n)
{
    if (n != 0) {
        std::memset(pDst, by, n);
    }
}
// 1 when the n bytes are equal, and for n = 0.
inline int CompareBytes(const void* pA, const void* pB, std::size_t n)
{
    return n == 0 || std::memcmp(pA, pB, n) == 0 ? 1 : 0;
}
inline std::uint16_t SwapWord(std::uint16_t w)
{
    return static_cast<std::uint16_t>((w << 8) | (w >> 8));
}

} // namespace eip
