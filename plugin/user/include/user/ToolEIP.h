// Free tools of the EtherNet/IP configuration model on parameter-tree nodes:
// the parameter error report, EDS references, values as bit sequences, the
// sizes and types of the EDS parameter classes and the Boolean conversion.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "vantor/AppVariant.h"

class CAppParam;
class CAppParamGroup;
struct CRuntimeClass;
class CUserParamEnumSingleEIP;
class CUserParamNumericEIP;

// Converts in place (cutting to the type's bits as the library does); FALSE,
// with nothing written to the log, when the value has no such conversion.
BOOL TryChangeType(CAppVariant& v, USHORT nType);

// Writes the text at the level (0 error, 1 warning, 2 information), prefixed
// "File <file>. <name>. " by the nearest node, from pParam up, that is a group
// holding INF_FILE_NAME. Always 1.
int ReportParamError(const char* pszText, int nLevel, CAppParam* pParam);

// The kind of a reference text: 0 empty, 2 parameter, 3 assembly, 5 variant,
// 4 bytes, 6 external id, 7 slot mask, 8 rack size, 1 a value.
BYTE GetMemberRefKind(const CString& strText);
// The section group in which the reference is to be looked up; "Proxy" in the
// reference becomes "Proxied" (the caller's text changes). Null when none.
CAppParamGroup* FindEdsReference(BYTE byOrigin, const CString& strSection, CString& strReference, CAppParam* pOwner,
    CAppParamGroup* pLocalData, CAppParamGroup* pAdapterData);

// Bit sequences: one element (0 or 1) per bit, lowest first, appended.
void AppendParamConfigData(CAppParam* pParam, CByteArray& arrBits);
void AppendSizedValueBits(CAppVariant vValue, CByteArray& arrBits, WORD wSize);
void AppendValueBits(CAppVariant vValue, CByteArray& arrBits);
// Adds the bits into the accumulator; a sequence of more than 64 is cut to 64.
void BitsToNumber(ULONGLONG& ullAccumulator, CByteArray& arrBits);
BOOL GetItemFormatFromBits(UINT nType, UINT& nFormat, BYTE bySizeInBits);

DWORD GetEipParamDataSize(CAppParam* pParam);
DWORD GetEipParamDataType(CAppParam* pParam);
// FALSE, after an 11294 report, for a class without a size.
BOOL GetParamBitSize(CAppParam* pParam, DWORD& dwBits);
// Warns (11502) for the descriptor bits the tool does not support (3 and 10).
void ReportDescriptorWarnings(WORD wDescriptor, CAppParam* pParam);
// Replaces the numeric in the group by the enumeration (which the group then owns).
BOOL ConvertNumericToEnumParam(CUserParamNumericEIP* pNumeric, CUserParamEnumSingleEIP* pEnum, CAppParamGroup* pGroup,
    CString& strError);
BOOL ConvertBoolParam(CAppParam* pParam, CAppParamGroup* pGroup, CString& strError);
BOOL ConvertBoolParams(CAppParamGroup* pGroup, CString& strError);

// The seven EDS parameter classes; referencing them keeps their registration
// in any program that links the analyser.
const CRuntimeClass* const* EdsParamClasses(int& nCount);
