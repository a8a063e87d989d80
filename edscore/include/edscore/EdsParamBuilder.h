// The [Params] builder: one "ParamN = ...;" entry becomes a numeric, string or
// byte-string parameter in the Params group, by its EDS data type.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

class CAppParam;
class CAppParamGroup;

// Builds the entry's parameter under its key in the group. TRUE when built
// (bWarning then tells whether strError holds a warning to show); FALSE with
// the reason in strError. A key the group already holds keeps its first
// parameter: TRUE, pParam null, no warning. The name, unit and help text
// fields move into the parameter built (they are left empty in astrTokens).
bool BuildParamFromEdsEntry(CStringArray& astrTokens, CAppParamGroup* pGroup, CString& strError, CAppParam*& pParam,
    WORD& wDescriptor, BOOL& bWarning);

// The variant type and display base (1 binary, 4 decimal) of an EDS data type code.
UINT EdsTypeToVariantType(DWORD dwEdsType);
UINT EdsTypeToBase(DWORD dwEdsType);
