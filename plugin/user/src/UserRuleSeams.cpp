// The rules' process-wide pieces: the rack-optimised flag, the seams that
// other parts fill, the opening mode and the host's number texts.
#include "user/UserRules.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"

#include <utility>

BOOL g_bIsROTS = FALSE;

namespace {

ST_USER_RULE_SEAMS& Seams()
{
    // Built on first use, so the seams exist whatever order globals are set up in.
    static ST_USER_RULE_SEAMS s_seams;
    return s_seams;
}
} // namespace

void SetRackOptimizedTopic(BOOL bRackOptimized) { g_bIsROTS = bRackOptimized ? TRUE : FALSE; }
BOOL IsRackOptimizedTopic() { return g_bIsROTS; }

// Puts the new seams in place and hands back the previous ones, which a caller can pass back in to
// restore them.
ST_USER_RULE_SEAMS SetUserRuleSeams(ST_USER_RULE_SEAMS seams) { return std::exchange(Seams(), std::move(seams)); }
const ST_USER_RULE_SEAMS& GetUserRuleSeams() { return Seams(); }

CString GetProjectOpeningMode()
{
    if (g_dwLaunchMode != 1 || g_pTpfInParam == nullptr)
        return "Open";
    return g_pTpfInParam->ProjectOpeningMode;
}

// Accepts only plain decimal digits after trimming, at most ten of them, since 4294967295 has ten.
// The sum is kept in 64 bits so it cannot wrap before the range check, and dwValue is left
// unchanged on any failure. For example, " 42 " gives 42, while "4294967296" is rejected.
BOOL ParseUnsignedText(const CString& strText, DWORD& dwValue)
{
    CString strTrim = strText;
    strTrim.TrimLeft();
    strTrim.TrimRight();
    if (strTrim.IsEmpty() || strTrim.GetLength() > 10)
        return FALSE;
    unsigned long long ull = 0;
    for (int i = 0; i < strTrim.GetLength(); ++i)
    {
        const char c = strTrim[i];
        if (c < '0' || c > '9')
            return FALSE;
        ull = ull * 10 + static_cast<unsigned>(c - '0');
    }
    if (ull > 0xFFFFFFFFull)
        return FALSE;
    dwValue = static_cast<DWORD>(ull);
    return TRUE;
}
