// Fixed-width fields of the block files and the binary image, with their byte order
// spelled out: every record is an array of bytes, whatever the host is, and carries no padding.
#pragma once

#include "platform/Types.h"

#include <cstring>

// u16 stored least significant byte first.
struct LEWORD
{
    BYTE ab[2];

    constexpr operator WORD() const { return static_cast<WORD>(ab[0] | (ab[1] << 8)); }
    constexpr LEWORD& operator=(WORD w)
    {
        ab[0] = static_cast<BYTE>(w);
        ab[1] = static_cast<BYTE>(w >> 8);
        return *this;
    }
    constexpr LEWORD& operator+=(WORD w) { return *this = static_cast<WORD>(WORD(*this) + w); }
};

// u32 stored least significant byte first.
struct LEDWORD
{
    BYTE ab[4];

    constexpr operator DWORD() const
    {
        return static_cast<DWORD>(ab[0]) | (static_cast<DWORD>(ab[1]) << 8) | (static_cast<DWORD>(ab[2]) << 16) |
               (static_cast<DWORD>(ab[3]) << 24);
    }
    constexpr LEDWORD& operator=(DWORD dw)
    {
        ab[0] = static_cast<BYTE>(dw);
        ab[1] = static_cast<BYTE>(dw >> 8);
        ab[2] = static_cast<BYTE>(dw >> 16);
        ab[3] = static_cast<BYTE>(dw >> 24);
        return *this;
    }
    constexpr LEDWORD& operator+=(DWORD dw) { return *this = DWORD(*this) + dw; }
};

// u16 in network byte order (ports in socket addresses).
struct BEWORD
{
    BYTE ab[2];

    constexpr operator WORD() const { return static_cast<WORD>((ab[0] << 8) | ab[1]); }
    constexpr BEWORD& operator=(WORD w)
    {
        ab[0] = static_cast<BYTE>(w >> 8);
        ab[1] = static_cast<BYTE>(w);
        return *this;
    }
};

static_assert(sizeof(LEWORD) == 2 && alignof(LEWORD) == 1);
static_assert(sizeof(LEDWORD) == 4 && alignof(LEDWORD) == 1);
static_assert(sizeof(BEWORD) == 2 && alignof(BEWORD) == 1);

// Little-endian access to a byte buffer at any offset.
inline WORD GetLeWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD GetLeDWord(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
inline void PutLeWord(BYTE* p, WORD w)
{
    p[0] = static_cast<BYTE>(w);
    p[1] = static_cast<BYTE>(w >> 8);
}
inline void PutLeDWord(BYTE* p, DWORD dw)
{
    p[0] = static_cast<BYTE>(dw);
    p[1] = static_cast<BYTE>(dw >> 8);
    p[2] = static_cast<BYTE>(dw >> 16);
    p[3] = static_cast<BYTE>(dw >> 24);
}
