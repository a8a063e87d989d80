// The checked formatter: fills a printf-style format that comes from data (a
// stored file, a profile, a string table) without handing it to printf.
//
// Accepted conversions: %d %i %u %o %x %X %c %s %e %E %f %F %g %G and %%, with
// the flags "-+ #0", a width and a precision written as digits (at most 512),
// and the size prefixes h, hh, l, ll, I32, I64 and I. Sizes follow the Windows
// data model the formats were written for: no prefix and "l" take 32 bits,
// "h" 16, "hh" 8, "ll", "I64" and "I" 64.
// A conversion that is not accepted, or whose argument is missing or of the
// wrong kind (a number for %s, a text for %d), is copied to the result as it
// stands and the call reports FALSE; nothing is ever read past the arguments.
#pragma once

#include "platform/String.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

class TARVIC_EXPORT CFormatArg
{
public:
    enum EN_KIND { EN_SIGNED, EN_UNSIGNED, EN_DOUBLE, EN_STRING };

    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    CFormatArg(T v) : m_enKind(EN_SIGNED), m_i(static_cast<std::int64_t>(v)) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
    CFormatArg(T v) : m_enKind(EN_UNSIGNED), m_u(static_cast<std::uint64_t>(v)) {}
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    CFormatArg(T v) : m_enKind(EN_SIGNED), m_i(static_cast<std::int64_t>(v)) {}
    CFormatArg(float v) : m_enKind(EN_DOUBLE), m_d(v) {}
    CFormatArg(double v) : m_enKind(EN_DOUBLE), m_d(v) {}
    CFormatArg(const char* psz) : m_enKind(EN_STRING), m_psz(psz) {}
    CFormatArg(char* psz) : m_enKind(EN_STRING), m_psz(psz) {}
    CFormatArg(const CString& s) : m_enKind(EN_STRING), m_psz(s.GetString()) {}
    CFormatArg(const std::string& s) : m_enKind(EN_STRING), m_psz(s.c_str()) {}

    EN_KIND m_enKind;
    union {
        std::int64_t m_i;
        std::uint64_t m_u;
        double m_d;
        const char* m_psz;
    };
};

// Fills the format; returns FALSE when a conversion was refused (see above).
TARVIC_EXPORT BOOL CheckedFormatList(CString& strOut, const char* pszFormat, const CFormatArg* pArgs, size_t nArgs);

// The formatted text (refused conversions copied as they stand).
template <class... Args>
CString CheckedFormat(const char* pszFormat, const Args&... args)
{
    CString out;
    if constexpr (sizeof...(Args) == 0) {
        CheckedFormatList(out, pszFormat, nullptr, 0);
    } else {
        const CFormatArg list[] = {CFormatArg(args)...};
        CheckedFormatList(out, pszFormat, list, sizeof...(Args));
    }
    return out;
}
