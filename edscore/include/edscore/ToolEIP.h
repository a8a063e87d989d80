// Free tools of the EtherNet/IP configuration model on parameter-tree nodes:
// the parameter error report, EDS references, values as bit sequences, the
// sizes and types of the EDS parameter classes and the Boolean conversion.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppVariant.h"

class CAppParam;
struct CRuntimeClass;
class CAppParamNumeric;
class CUserParamConnection;
class CUserParamEnumSingleEIP;
class CUserParamNumericEIP;
class CUserParamProx;
class CAppResources;

// Converts in place (cutting to the type's bits as the library does); FALSE,
// with nothing written to the log, when the value has no such conversion.
BOOL TryChangeType(CAppVariant& v, USHORT nType);
// The value as an unsigned 32-bit number; 0 when it has no such conversion.
DWORD AsDword(CAppVariant v);
CAppVariant DwordVariant(DWORD dwValue);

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

// VT_I1, VT_I2 and VT_I4, the signed types of the numeric parameters.
bool IsSignedType(UINT nType);
DWORD GetEipParamDataSize(CAppParam* pParam);
DWORD GetEipParamDataType(CAppParam* pParam);
// FALSE, after an 11294 report, for a class without a size.
BOOL GetParamBitSize(CAppParam* pParam, DWORD& dwBits);
// Warns (11502) for the descriptor bits the tool does not support (3 and 10).
void ReportDescriptorWarnings(WORD wDescriptor, CAppParam* pParam);
// Replaces the numeric in the group by the enumeration (which the group then owns);
// a place kept for the numeric one spares the search for it.
BOOL ConvertNumericToEnumParam(CUserParamNumericEIP* pNumeric, CUserParamEnumSingleEIP* pEnum, CAppParamGroup* pGroup,
    CString& strError, const CAppParamGroup::ST_PLACE& place = CAppParamGroup::ST_PLACE());
// The parameter as a Boolean one (EDS type 0xC1 or 4); null when it is none.
CUserParamNumericEIP* AsBooleanParam(CAppParam* pParam);
// The same for one known to be numeric, without a look at its class.
CUserParamNumericEIP* AsBooleanParam(CUserParamNumericEIP* pNumeric);
BOOL ConvertBoolParam(CAppParam* pParam, CAppParamGroup* pGroup, CString& strError);
BOOL ConvertBoolParams(CAppParamGroup* pGroup, CString& strError);

// A deep copy of the parameter and its sub-tree, owned by the caller; null on failure.
CAppParam* CopyParamTree(CAppParam* pSource);

// The seven EDS parameter classes; referencing them keeps their registration
// in any program that links the analyser.
const CRuntimeClass* const* EdsParamClasses(int& nCount);

// ---------------------------------------------------------------------------
// Small queries on device nodes (the parts of the node layout used here).

// The connection a display group stands for: CONFIGURED_CONN\<KEY_CONN> of its grandparent.
CUserParamConnection* FindConfiguredConnection(CAppParamGroup* pDisplayGroup);
// CONNTYPE of the display group; 0 when absent.
int GetConnectionType(CAppParamGroup* pDisplayGroup);
// The node's first connection display group: its first DISPLAYGRP_CONN\DISPLAY_CONN*
// entry; null when there is none or it is no group.
CAppParamGroup* GetFirstDisplayConnection(CAppParamGroup* pNode);
// The device's rack: its first GRP_CHASSISMODULE* child group; null without one.
CAppParamGroup* GetRackGroup(CAppParamGroup* pDevice);
// Entries of the device's DISPLAY_SLOT; 0 without one.
UINT GetRackSlotCount(CAppParamGroup* pDevice);
// 0 or 1 for the two adapters whose modules only talk rack-optimised, else 2.
int GetEdsAdapterKind(CAppParamGroup* pNode);
// Bits of rack-optimised data per slot (8 for kind 0, else 16) and where the slots' data begin.
BYTE GetAdapterSlotDataSize(CAppParamGroup* pNode);
BYTE GetAdapterSlotDataOffset(CAppParamGroup* pNode);
// The generic template devices: DEVICE\243_<mark> or DEVICE\579_<mark> of value 1.
BOOL IsGenericDevice(CAppParamGroup* pNode);
BOOL IsAdvanceGenericDevice(CAppParamGroup* pNode);
BOOL IsGenericDisplayAll(CAppParamGroup* pNode);
BOOL IsSameEdsFile(CAppParamGroup* pFirst, CAppParamGroup* pSecond);
// A value's text; empty when the group, the key or a readable value is missing.
CString GetParamText(CAppParamGroup* pGroup, const char* pszKey);
// The value read as a number; FALSE when the group or the key is missing or it is not a number.
BOOL NumberValue(CAppParamGroup* pGroup, const char* pszKey, DWORD& dwValue);
// The member under the key when it is a group; null when the node, the key or the group is missing.
CAppParamGroup* ChildGroup(CAppParamGroup* pNode, const char* pszKey);
// The parent of the member's parent; null when either is missing.
CAppParamGroup* Grandparent(CAppParam* pParam);
// INF_CATALOG from the EDS's DEVICE\CATALOG when it is empty (and the node has the key).
void SetCatalogFromEds(CAppParamGroup* pNode);

// ---------------------------------------------------------------------------
// Network sizes and real-time transfer formats of a configured connection.

enum : BYTE { TRANSFER_FORMAT_NONE = 255 };

BOOL GetConnectionDataSizes(CAppParamGroup* pDisplayGroup, int nAdapterKind, WORD& wInput, WORD& wOutput);
// nDirection 0 input (T->O), 1 output (O->T); byFormat 255 when none is found.
BOOL GetConnectionTransfer(CUserParamConnection* pConnection, CAppParamGroup* pDisplayGroup, int nDirection,
    BYTE& byFormat, CAppParamGroup* pOwner);
BOOL GetRackOptimizedSizes(CAppParamGroup* pModule, WORD& wSizeOT, WORD& wSizeTO);
void ApplyTransferFormatLimits(CAppParamNumeric* pSize, BYTE byFormat, CAppParamGroup* pDisplayGroup,
    CAppParamGroup* pOwner, BOOL bReset);
BOOL GetLocalSlaveAssemblyInstances(DWORD& dwAssy2, DWORD& dwAssy1, DWORD& dwAssy0, CAppParamGroup* pLocalSlave);

// ---------------------------------------------------------------------------
// Proxy entries of an adapter merged into a module's proxied entries.

void MergeProxyEntries(CAppParamGroup* pModule, CAppParamGroup* pAdapter, BOOL bMergeParams);
void MergeProxyConnection(CUserParamConnection* pProxy, CUserParamConnection* pProxied);
// Entries shorter than the tokens read count their missing tokens as empty.
void MergeProxyAssembly(CUserParamProx* pProxy, CUserParamProx* pProxied, CAppParamGroup* pAssemblies);
void MergeProxyParam(CUserParamProx* pProxy, CUserParamProx* pProxied, CAppParamGroup* pModuleParams,
    CAppParamGroup* pAdapterParams);
// The parameter replaced in the group by an enumeration of the element's pairs; null on failure.
CAppParam* BuildEnumFromProxy(CAppParam* pElement, CAppParam* pParam, CAppParamGroup* pGroup);
void AddMissingEnumEntries(CAppParam* pEnum, CAppParam* pElement);

// ---------------------------------------------------------------------------
// A connection's parameters: collected, ordered under the EDS's groups, listed.
// Lists hold parameter pointers the tree owns; headers are value parameters of
// the display group's DISPLAY_GRP_ROOT ("TS_<group>", "MODULE_<group>",
// "NOT_SPECIFIED_GRP"), flag 0x40, hidden when bVisible is 0.

void CollectConnectionDisplayGroups(CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection, BOOL bGeneric,
    BOOL bAdvanced, CAppParamGroup* pDevice, CPtrArray& arrList, BOOL bVisible);
void CollectPathParams(const char* pszMarker, CUserParamConnection* pConnection, CAppParamGroup* pOwner,
    CAppParamGroup* pDevice, CPtrArray& arrList);
void OrderParamsByDisplayGroup(CAppParamGroup* pDisplayGroup, CPtrArray& arrList, CAppParamGroup* pDevice,
    BOOL bVisible);
CAppParamGroup* ResetDisplayGroupRoot(CAppParamGroup* pDisplayGroup);
void InsertUnderNotSpecifiedGroup(CAppParamGroup* pRoot, CPtrArray& arrList, CAppParam* pParam, BOOL bVisible);
void RemoveDuplicateParams(CPtrArray& arrList, INT_PTR nKeep, void* pElement, BOOL& bRemoved);
void AddParamToArray(CPtrArray& arrList, const char* pszKey, CAppParamGroup* pGroup);
void PlaceParamInDisplayGroups(CAppParam* pParam, CAppParamGroup* pRoot, CAppParamGroup* pNode, CPtrArray& arrList,
    CAppParamGroup* pTarget, BOOL bVisible);
void AddDisplayGroupHeader(CAppParamGroup* pRoot, const CString& strKey, const CString& strName, CPtrArray& arrList,
    BOOL bVisible);
void AddReferencedParams(CString& strText, BYTE byKind, CUserParamConnection* pConnection, CAppParamGroup* pDevice,
    CPtrArray& arrList);
// Style 1: seven blanks and 33 columns, else five and 35; "= value[ unit]\r\n". 0 without a name.
int FormatParamListingLine(CAppParam* pParam, CString& strLine, int nStyle, CAppResources* pResources);
// The connection's listing text into the display group's LST_PARAM.
void WriteConnectionParamsListing(CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection,
    CAppParamGroup* pDevice);
