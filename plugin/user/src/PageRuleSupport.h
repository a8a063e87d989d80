// What the page rules share: the "Bad pointer" failure, the checked
// conversions of an entered value, and showing, hiding and locking entries.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppVariant.h"

namespace PageRules {

[[noreturn]] inline void BadPointer(int nLine)
{
    ThrowBadPointer("src\\user\\userconfig", nLine);
}

// The entered value as unsigned 32 bits, a byte or a text; FALSE when it does not convert.
BOOL ToDword(const CAppVariant& vValue, DWORD& dwValue);
BOOL ToByte(const CAppVariant& vValue, BYTE& byValue);
BOOL ToText(const CAppVariant& vValue, CString& strText);

// Flag 1 off to show, on to hide; flag 2 on to lock, off to unlock. Null is skipped.
void Show(CAppParam* pParam, BOOL bShow);
void Lock(CAppParam* pParam, BOOL bLock);

// The parent group of the rule's parameter; "Bad pointer" when there is none.
CAppParamGroup* ParentOf(CAppParam* pParam, int nLine);
// An unsigned number under the group; dwDefault when missing or not a number.
DWORD ReadDword(CAppParamGroup* pGroup, const char* pszKey, DWORD dwDefault = 0);
LONG ReadLong(CAppParamGroup* pGroup, const char* pszKey, BOOL* pFound = nullptr);
// The first four bytes of an address parameter; FALSE when it holds fewer.
BOOL ReadAddress(CAppParam* pParam, BYTE abyAddress[4]);
// Each character a letter, a digit or one of pszExtra, in capitals; no code above 127.
BOOL IsNameText(const CString& strText, const char* pszExtra);

// What the custom keying rule names the first choice of a connection's keying entries, for the custom
// keying the group holds: a loaded configuration reads as the one the user chose it in. Entries of
// another class are left alone.
void NameCustomKeyingChoices(CAppParamGroup* pConnection);

} // namespace PageRules
