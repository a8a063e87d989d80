#include "platform/Format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int kMaxWidth = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to kMaxWidth as digits; false when the number is larger.
bool ReadNumber(const char*& p, std::string& spec)
{
    int n = 0;
    while (IsDigit(*p)) {
        n = n * 10 + (*p - '0');
        if (n > kMaxWidth)
            return false;
        spec += *p++;
    }
    return true;
}

template <class T>
void Append(std::string& out, const std::string& spec, T value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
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
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Build a clean specification from what we accept; anything else refuses.
        std::string spec = "%";
        bool ok = true;
        while (*p && std::strchr("-+ #0", *p))
            spec += *p++;
        ok = ReadNumber(p, spec);
        if (ok && *p == '.') {
            spec += *p++;
            ok = ReadNumber(p, spec);
        }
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
                    spec += 'c';
                    Append(out, spec, static_cast<int>(static_cast<unsigned char>(u)));
                    break;
                }
                if (nBits < 64)
                    u &= (std::uint64_t(1) << nBits) - 1;
                spec += "ll";
                spec += conv;
                if (conv == 'd' || conv == 'i') {
                    std::int64_t s = static_cast<std::int64_t>(u);
                    if (nBits < 64 && (u >> (nBits - 1)) & 1)
                        s = static_cast<std::int64_t>(u) - (std::int64_t(1) << nBits);
                    Append(out, spec, static_cast<long long>(s));
                } else {
                    Append(out, spec, static_cast<unsigned long long>(u));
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
                spec += conv;
                Append(out, spec, d);
                break;
            }
            case 's':
                if (pArg->m_enKind != CFormatArg::EN_STRING) {
                    ok = false;
                    break;
                }
                spec += 's';
                Append(out, spec, pArg->m_psz ? pArg->m_psz : "(null)");
                break;
            default:
                ok = false;
                break;
            }
        }
        if (ok) {
            ++nNext;
            ++p;
        } else {
            // Copy the refused text as it stands and go on after it.
            bAllOk = FALSE;
            if (*p)
                ++p;
            out.append(pStart, static_cast<size_t>(p - pStart));
        }
    }
    strOut = CString(std::move(out));
    return bAllOk;
}
