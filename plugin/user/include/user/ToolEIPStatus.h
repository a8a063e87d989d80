// Status texts of the online services: driver statuses, CIP general statuses
// and the longer descriptions of a failed request; the labels of empty and
// unknown catalogue entries; the check of a finished online command and the
// one online command of the configuration model (the chassis size).
#pragma once

#include "platform/String.h"

class COnlineDevice;

// The 43 texts of the CIP general statuses 0x00 to 0x2A, by code.
constexpr unsigned CIP_STATUS_TEXT_COUNT = 43;
extern const char* const CipGeneralStatusTexts[CIP_STATUS_TEXT_COUNT];

void GetDriverStatusText(DWORD dwStatus, CString& strText);
// Beyond the table: "Unknown CIP Status".
void GetCipStatusText(DWORD dwStatus, CString& strText);
// Empty when the general and extended statuses have none.
CString GetCipStatusDescription(WORD wGeneral, WORD wExtended);

CString GetEmptyText();
CString GetUnknownModuleText(const CString& strExternalId);
CString GetUnknownChassisText();

// 1 when the session's last request succeeded; 0 after writing (level 0) and
// showing the failure under the command's name (a string id).
int CheckOnlineCommandStatus(COnlineDevice& device, unsigned nNameId);
// The same for a driver status and a CIP general status, with the description
// of the CIP status's cause shown after it when there is one.
int CheckOnlineCommandStatus(DWORD dwDriver, DWORD dwCip, unsigned nNameId, const CString& strDescription = CString());
// Writes size + 1 into the modular adapter at the address; a failure is
// reported through CheckOnlineCommandStatus.
void SetChassisSizeOnline(WORD wSize, const BYTE* pbyAddress);
