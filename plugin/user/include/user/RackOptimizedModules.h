// The modules a device reaches through its rack-optimised connection, as the
// main program lists them when it builds the channel's I/O items.
#pragma once

#include <vector>

#include "platform/String.h"
#include "platform/Types.h"

class CAppParamGroup;

struct ST_RO_MODULE {
    CString strName; // module key followed by its first connection's key
    int nSlotSize;   // bits of one slot: 8 or 16
    int nSlot;       // INDEX_SLOT
};

// The handle of an "hEquip %d" text (the device's tree item as an unsigned
// number), read within nLength characters; FALSE without a number, for 0 or
// for a number too large for a handle.
BOOL ParseEquipHandle(const char* pszText, int nLength, DWORD_PTR& hEquip);
// nFlag 1 when the device's first connection is rack-optimised (0x40); then
// one entry per module whose first connection is a member (0x3F). FALSE when
// the device has no such connection or a module lacks INF_FILE_NAME.
BOOL CollectRackOptimizedModules(CAppParamGroup* pDevice, std::vector<ST_RO_MODULE>& aModules, int& nFlag);
