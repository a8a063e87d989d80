// Key readers that insist on their key: a missing key writes "ERROR reading
// configuration: <key> key not found in group <group>." to the host's output
// (level 0) and throws "Error during configuration reading".
#pragma once

#include "platform/String.h"

class CAppParamGroup;

// The key's value as an unsigned 32-bit number.
DWORD ReadConfigDword(const CString& strKey, CAppParamGroup* pGroup);
// Copies every byte of the array parameter into the destination, which holds
// nCapacity bytes; a larger array throws, naming the key, and copies nothing.
void ReadConfigArray(const CString& strKey, BYTE* pDest, UINT nCapacity, CAppParamGroup* pGroup);
// The count key's value as one byte into byte 0 (kept when the count key is
// missing), then the array from byte 1 on.
void ReadConfigCountedArray(const CString& strArrayKey, const CString& strCountKey, BYTE* pDest, UINT nCapacity,
    CAppParamGroup* pGroup);
// Appends the value, as an unsigned 16-bit number, to a typed-value list; a full
// list is reported in a warning box ("Error nAtAppendVar: <code>") and the call
// goes on.
void ReadConfigWordVar(const CString& strKey, BYTE byUnused, BYTE* pList, CAppParamGroup* pGroup);
