// The channel's totals against the module's limits, the module's exchange time
// and the minimum PLC scan time; the TCP/IP values shown for an address type
// and the validators of an IPv4 address against the module's network settings.
// Free functions on the channel configuration's root, on the UI thread.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

class CAppParam;
class CAppParamGroup;

// Recomputes the totals, then checks them; a failure is written at level 0 and
// shown, prefixed by "This configuration can not be saved. " in mode 1. TRUE
// when no limit is exceeded. The plug-in installs it behind the link windows'
// CheckChannelCapacity.
BOOL CheckChannelTotals(int nMode);
// Writes the current totals into CHANNEL\GEN_GROUP_GENERAL (image totals in
// 32 bits) and the scan times.
void ComputeChannelTotals();
// From "<family>_Scan.ini" of the ini folder; an unusable file hides the values.
void ComputeScanTimes(DWORD dwTotalBytes, DWORD dwPackets);
// Adds, then raises the size to the next multiple of the PLC alignment (2 or 4;
// any other alignment counts as 2).
void AddAlignedSize(DWORD& dwSize, DWORD dwAdd);
// Adds the connection's packets per second; FALSE (nothing added) without its
// modes and RPI. An RPI of 0 adds nothing.
BOOL GetConnectionPacketRate(double& dPackets, CAppParamGroup* pDisplayGroup);
// Adds the three scan-time values from the resources' SYS_CONST templates where
// the channel lacks them.
void AddScanTimeParams(CAppParamGroup* pRoot);
void ShowScanTimeParams(CAppParamGroup* pRoot, BOOL bShow);

// Address type: 2 stored, 1 BOOTP, 0 DHCP. Throws "Bad pointer" without a group.
void EnableIPAddressParams(CAppParamGroup* pGroup, DWORD dwType);
void EnableDnsParams(DWORD dwSwitch, DWORD dwType, CAppParamGroup* pGroup);
// The DHCP identity siblings of the parameter; throws "Bad pointer" when one is missing.
void ShowDhcpIdentityParams(CAppParam* pParam, DWORD dwShow);
// The device's MAC address or host name; throws "Bad pointer" when one is missing.
void ShowDhcpIdentityField(CAppParam* pParam, DWORD dwByHostName);
// First byte most significant. Refusals are shown in a box; FALSE.
BOOL CheckIPAddressClass(DWORD dwAddress);
// Four bytes in network order; bDevice 1 for a device's address, 0 for the module's own.
BOOL CheckTCPIPAddresses(const BYTE* pbyAddress, BOOL bDevice);
