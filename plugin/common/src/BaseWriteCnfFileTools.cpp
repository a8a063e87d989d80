/*
 * Reads values from a configuration parameter group into the fixed fields and variable lists of
 * the configuration files. Every reader that needs a key goes through RequireKey. A missing key
 * writes an error line naming the key and group, then throws, so no reader continues with a
 * default.
 */
#include "common/BaseWriteCnfFileTools.h"

#include "common/PluginGlobals.h"
#include "common/CnfResource.h"

#include "blockfile/CnfLib.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppTools.h"

#include <cstring>

namespace {

// The parameter of the key, after the message and the exception when it is missing.
CAppParam* RequireKey(const CString& strKey, CAppParamGroup* pGroup)
{
    if (pGroup == nullptr)
        APP_THROW("Bad pointer");
    CAppParam* pParam = pGroup->_GetAt(strKey);
    if (pParam == nullptr) {
        WriteOutput(CheckedFormat("ERROR reading configuration: %s key not found in group %s. \n", strKey,
                            pGroup->GetKey()),
            0);
        APP_THROW("Error during configuration reading");
    }
    return pParam;
}

} // namespace

DWORD ReadConfigDword(const CString& strKey, CAppParamGroup* pGroup)
{
    DWORD dwValue = 0;
    RequireKey(strKey, pGroup)->GetValue(dwValue);
    return dwValue;
}

// Copies the array's bytes into pDest, leaving any bytes past the array's size untouched. An array
// longer than nCapacity throws before anything is copied.
void ReadConfigArray(const CString& strKey, BYTE* pDest, UINT nCapacity, CAppParamGroup* pGroup)
{
    RequireKey(strKey, pGroup);
    CAppParamArray* pArray = nullptr;
    pGroup->GetAt(strKey, pArray);
    const UINT nSize = static_cast<UINT>(pArray->GetSize());
    if (nSize > nCapacity)
        APP_THROW("Error during configuration reading: key %s holds %u bytes, its field %u", strKey, nSize, nCapacity);
    if (nSize != 0)
        std::memcpy(pDest, pArray->GetData(), nSize);
}

// Lays out a count byte followed by the array. With nCapacity 10, for example, up to 9 array bytes
// go to pDest+1. The count byte is written only when the count key exists; otherwise pDest[0]
// keeps what it held.
void ReadConfigCountedArray(const CString& strArrayKey, const CString& strCountKey, BYTE* pDest, UINT nCapacity,
    CAppParamGroup* pGroup)
{
    if (pGroup == nullptr || pDest == nullptr || nCapacity == 0)
        APP_THROW("Bad pointer");
    BYTE byCount = 0;
    if (pGroup->GetValue(strCountKey, byCount))
        pDest[0] = byCount;
    ReadConfigArray(strArrayKey, pDest + 1, nCapacity - 1, pGroup);
}

// Keeps only the low 16 bits of the value, so 0x12345 is appended as 0x2345. A non-zero append
// status is shown in a message box but does not throw.
void ReadConfigWordVar(const CString& strKey, BYTE /*byUnused*/, BYTE* pList, CAppParamGroup* pGroup)
{
    DWORD dwValue = 0;
    RequireKey(strKey, pGroup)->GetValue(dwValue);
    const WORD wValue = static_cast<WORD>(dwValue);
    const WORD wStatus = nAtAppendVar(pList, AT_VAR_WORD, &wValue);
    if (wStatus != 0) {
        const CString strText = CheckedFormat(LoadCnfString(IDS_CNF_ERROR_CODE), "nAtAppendVar", wStatus);
        CAppTools::MessageBoxA(strText, MB_ICONEXCLAMATION | MB_OK);
    }
}
