/*
 * Formats a printf-style string against a typed argument list and checks every conversion against
 * the kind of its argument. Each accepted conversion is rebuilt from the flags, width, precision
 * and length it is allowed to have, then printed through snprintf by Append. A conversion that
 * fails these checks is copied into the output as literal text, and the call then returns FALSE,
 * while the rest of the string is still formatted.
 */
#include "platform/Format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Caps both width and precision, so one conversion cannot ask for a huge padded output.
constexpr int kMaxWidth = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to kMaxWidth as digits; false when the number is larger.
bool ReadNumber(const char*& p, std::string& strConv)
{
    int n = 0;
    while (IsDigit(*p)) {
        // The check after each digit keeps n from overflowing, and "%600d" fails at its third
        // digit, leaving p on that digit.
        n = n * 10 + (*p - '0');
        if (n > kMaxWidth)
            return false;
        strConv += *p++;
    }
    return true;
}

template <class T>
void Append(std::string& out, const std::string& strConv, T value)
{
    char small[128];
    // A 128-byte buffer serves most values, and a longer result is formatted again into a buffer
    // of the exact size, while a negative count appends nothing.
    int n = std::snprintf(small, sizeof small, strConv.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), strConv.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}
}

BOOL CheckedFormatList(CString& strOut, const char* pszFormat, const CFormatArg* pArgs, size_t nArgs)
{
    std::string out;
    BOOL bAllOk = TRUE;
    size_t nNext = 0;
    const char* p = pszFormat ? pszFormat : "";
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* pStart = p++;
        // "%%" prints a single '%' and takes no argument.
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Build a clean conversion from what we accept; anything else refuses.
        std::string strConv = "%";
        bool ok = true;
        // Only these flags are kept, so '*' or '$' stops here and the conversion is then refused.
        while (*p && std::strchr("-+ #0", *p))
            strConv += *p++;
        ok = ReadNumber(p, strConv);
        if (ok && *p == '.') {
            strConv += *p++;
            ok = ReadNumber(p, strConv);
        }
        // Without a length modifier an integer is cut to 32 bits, and "l" and "I32" keep that
        // size.
        int nBits = 32;
        if (ok) {
            if (p[0] == 'h' && p[1] == 'h') {
                nBits = 8;
                p += 2;
            } else if (p[0] == 'h') {
                nBits = 16;
                ++p;
            } else if (p[0] == 'l' && p[1] == 'l') {
                nBits = 64;
                p += 2;
            } else if (p[0] == 'l') {
                ++p;
            } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                nBits = 64;
                p += 3;
            } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
                p += 3;
            } else if (p[0] == 'I') {
                nBits = 64;
                ++p;
            }
        }
        const char conv = ok ? *p : '\0';
        const CFormatArg* pArg = nNext < nArgs ? &pArgs[nNext] : nullptr;
        // A conversion with no argument left for it is refused.
        ok = ok && conv != '\0' && pArg != nullptr;
        if (ok) {
            switch (conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
            case 'c': {
                if (pArg->m_enKind != CFormatArg::EN_SIGNED && pArg->m_enKind != CFormatArg::EN_UNSIGNED) {
                    ok = false;
                    break;
                }
                // Cut to the size the format names, then print through 64 bits.
                std::uint64_t u = pArg->m_enKind == CFormatArg::EN_SIGNED ? static_cast<std::uint64_t>(pArg->m_i) : pArg->m_u;
                if (conv == 'c') {
                    strConv += 'c';
                    // '%c' prints only the low byte, whatever the length modifier says.
                    Append(out, strConv, static_cast<int>(static_cast<unsigned char>(u)));
                    break;
                }
                if (nBits < 64)
                    u &= (std::uint64_t(1) << nBits) - 1;
                // The value always goes to snprintf as a 64-bit "ll" argument, so the argument
                // type matches the conversion that is printed.
                strConv += "ll";
                strConv += conv;
                if (conv == 'd' || conv == 'i') {
                    std::int64_t s = static_cast<std::int64_t>(u);
                    // Sign extension for narrow sizes, so "%hhd" given 255 gives 255 - 256 = -1.
                    if (nBits < 64 && (u >> (nBits - 1)) & 1)
                        s = static_cast<std::int64_t>(u) - (std::int64_t(1) << nBits);
                    Append(out, strConv, static_cast<long long>(s));
                } else {
                    Append(out, strConv, static_cast<unsigned long long>(u));
                }
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G': {
                double d;
                // Integer arguments are accepted for floating conversions and converted to double.
                if (pArg->m_enKind == CFormatArg::EN_DOUBLE)
                    d = pArg->m_d;
                else if (pArg->m_enKind == CFormatArg::EN_SIGNED)
                    d = static_cast<double>(pArg->m_i);
                else if (pArg->m_enKind == CFormatArg::EN_UNSIGNED)
                    d = static_cast<double>(pArg->m_u);
                else {
                    ok = false;
                    break;
                }
                strConv += conv;
                Append(out, strConv, d);
                break;
            }
            case 's':
                if (pArg->m_enKind != CFormatArg::EN_STRING) {
                    ok = false;
                    break;
                }
                strConv += 's';
                Append(out, strConv, pArg->m_psz ? pArg->m_psz : "(null)");
                break;
            default:
                ok = false;
                break;
            }
        }
        // Only an accepted conversion uses up an argument, so after a refusal the next conversion
        // gets the same argument.
        if (ok) {
            ++nNext;
            ++p;
        } else {
            // Copy the refused text as it stands and go on after it.
            bAllOk = FALSE;
            // The offending character is copied along with the refused text.
            if (*p)
                ++p;
            out.append(pStart, static_cast<size_t>(p - pStart));
        }
    }
    strOut = CString(std::move(out));
    return bAllOk;
}
