// Helpers shared by the parameter classes: error texts from the string table,
// raw access to a variant's scalar content, and the calls into the class
// profiles of the resources.
#pragma once

#include "vantor/AppVariant.h"

#include <initializer_list>

class CAppParam;
class CAppResources;

namespace ParamSupport {

// Sends string nId, filled with the texts given (through the checked
// formatter: the string table is data), to the host's output as an error.
void ReportError(UINT nId, std::initializer_list<CString> args);

// The 32-bit content of a scalar variant, converted to VT_UI4 when needed.
UINT GetRaw32(const CAppVariant& vValue);
// Gives a variant a 32-bit content and keeps its scalar type; a variant that
// holds no scalar (empty, text, array) becomes VT_UI4.
void SetRaw32(CAppVariant& vValue, UINT nValue);
// A variant of an integer type code with the given bits.
CAppVariant MakeVariant(WORD wType, UINT nValue);

// Class profiles: where the parameter classes reach the profiles that the
// resources hold. Without resources, and until the resources carry profiles,
// they build nothing and find nothing, so a node shows its own texts.
void CreateEmptyProfile(CAppResources* pResources, const char* pszClass);
void CreateGroupProfile(CAppResources* pResources);
void CreateKindProfile(CAppResources* pResources, const char* pszClass, const char* pszLink, const char* pszTitle,
    BOOL bIcons);
void CreateListKeyProfile(CAppResources* pResources);
BOOL LoadProfileText(CAppResources* pResources, CAppParam* pParam, const char* pszEntry, CString& strText);
void RunCheckRule(CAppResources* pResources, CAppParam* pParam);

} // namespace ParamSupport
