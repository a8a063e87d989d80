// Numbers to and from text with a '.' as decimal point whatever the user's
// locale is: the C "%.Nf", "%.Ne" formats and atof/strtod, locale-free.
#pragma once

#include "platform/String.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace NumberText {

// printf("%.*f") / ("%.*e") without the locale.
inline CString Fixed(double d, int nPrecision)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, nPrecision);
    return r.ec == std::errc() ? CString(std::string(buf, r.ptr).c_str()) : CString("???");
}

inline CString Exponent(double d, int nPrecision)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, nPrecision);
    return r.ec == std::errc() ? CString(std::string(buf, r.ptr).c_str()) : CString("???");
}

// atof: blanks skipped, an optional sign, the longest number that follows; 0
// when none. *pRead (may be null) tells whether a number was read.
inline double Leading(const char* psz, size_t nLength, bool* pRead = nullptr)
{
    size_t i = 0;
    while (i < nLength && (psz[i] == ' ' || psz[i] == '\t' || psz[i] == '\n' || psz[i] == '\r' || psz[i] == '\f' || psz[i] == '\v'))
        ++i;
    bool bNegative = false;
    if (i < nLength && (psz[i] == '+' || psz[i] == '-')) {
        bNegative = psz[i] == '-';
        ++i;
    }
    double d = 0.0;
    const auto r = std::from_chars(psz + i, psz + nLength, d, std::chars_format::general);
    const bool bRead = r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
    if (pRead != nullptr)
        *pRead = bRead;
    if (!bRead)
        return 0.0;
    if (r.ec == std::errc::result_out_of_range) {
        // strtod gives HUGE_VAL for an overflow and 0 for an underflow; from_chars leaves d alone.
        d = HUGE_VAL;
        std::string digits(psz + i, r.ptr);
        const size_t nE = digits.find_first_of("eE");
        if (nE != std::string::npos && nE + 1 < digits.size() && digits[nE + 1] == '-')
            d = 0.0;
    }
    return bNegative ? -d : d;
}

inline double Leading(const CString& strText, bool* pRead = nullptr)
{
    return Leading(strText.GetString(), static_cast<size_t>(strText.GetLength()), pRead);
}

} // namespace NumberText
