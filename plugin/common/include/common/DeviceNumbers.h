// Board numbers of the devices of a channel ("KESTRANE NUMBER", unique per
// equipment type), their extended values ("TOPIC NAME", "COMMENT",
// "AUTOLINK") and the configuration window's parameter file. They work on the
// configuration window's root. Failures are CAppException.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

class CAppParamGroup;

// 1 server, 2 client, 0 anything else.
enum EN_EQUIP_TYPE : int { EQUIP_TYPE_NONE = 0, EQUIP_TYPE_SERVER = 1, EQUIP_TYPE_CLIENT = 2 };

UINT GetKestraneNumber(CAppParamGroup* pNode);
int GetEquipType(CAppParamGroup* pNode);
// The used numbers of the node's type, one byte per number from the minimum;
// FALSE when the key is missing or every number is used.
BOOL BuildUsedNumbers(CAppParamGroup* pNode, const CString& strKey, UINT& nMinimum, CByteArray& arrUsed);
// From start (-1: the minimum) upward, then from the minimum; -1 when none.
int FindFreeNumber(int nStart, UINT nMinimum, const CByteArray& arrUsed);
UINT GetFreeKestraneNumber(CAppParamGroup* pNode);
BOOL IsKestraneNumberFree(CAppParamGroup* pNode, UINT nNumber);
BOOL IsTopicValid(CAppParamGroup* pNode);
BOOL GetTopicName(CAppParamGroup* pNode, UINT nNumber, CString& strName);
void SetTopicName(CAppParamGroup* pNode, UINT nNumber, CString strName, CAppParamGroup* pPublish);
void SaveExtended(CAppParamGroup* pNode, CAppParamGroup* pPublish);
void LoadExtended(CAppParamGroup* pNode, BOOL bKeepValues);
void NotifyServerNode(CAppParamGroup* pNode);
void ClearNodeItems(CAppParamGroup* pNode);
void LoadExtendedParams();
// The tree of a binary parameter file (null: none); a file over the size cap is
// named in the output with what the user can do, and refused (CAppException).
CAppParamGroup* LoadParameterFile(const CString& strPath);
void SaveExtendedParams();
