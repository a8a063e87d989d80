/*
 * Turns numeric status codes from the driver and from CIP replies into text for the user, and
 * gives the library texts for empty, unknown-module and unknown-chassis entries. A switch maps
 * each driver code to a tool string id. A CIP general status indexes a fixed English table, and a
 * general/extended pair becomes an offset from one of two string-id bases. Tool texts come through
 * LoadToolString and library texts through LoadUserString, so they follow the loaded language,
 * while the general status table does not. The only shared state is the constant tables, so call
 * order does not matter.
 */
#include "user/ToolEIPStatus.h"

#include "user/ToolEIPResource.h"
#include "edscore/UserResource.h"

#include "platform/Format.h"

// Indexed by the general status value itself, so entry order is the code: index 0x25 is the
// key-failure text and 0x26 the path-size text. Inserting or dropping an entry shifts every later
// code.
const char* const CipGeneralStatusTexts[CIP_STATUS_TEXT_COUNT] = {
    "Success",
    "Connection failure ",
    "Resources needed for the object to perform the requested service were unavailable",
    "Invalid parameter value",
    "Path segment error",
    "Path destination unknown",
    "Only part of the expected data was transferred",
    "Connection lost",
    "Service not supported",
    "Invalid attribute value",
    "Attribute list error. An attribute in the Get_Attribute_List or Set_Attribute_List response has a non-zero "
    "status.",
    "Already in requested mode/state. The object is already in the mode/state being requested by the service",
    "Object state conflict. The object cannot perform the requested service in its current mode/state",
    "Object already exists",
    "Attribute not settable",
    "Privilege violation",
    "Device state conflict. The device\u2019s current mode/state prohibits the execution of the requested service.",
    "Reply data too large",
    "Fragmentation of a primitive value",
    "Not enough data",
    "Attribute not supported",
    "Too much data",
    "Object does not exist",
    "Service fragmentation sequence not in progress",
    "No stored attribute data. The attribute data of this object was not saved prior to the requested service.",
    "Store operation failure. The attribute data of this object was not saved due to a failure during the attempt.",
    "Routing failure, request packet too large",
    "Routing failure, response packet too large",
    "Missing attribute list entry data. The service did not supply an attribute in a list of attributes that was "
    "needed by the service to perform the requested behavior.",
    "Invalid attribute value list ",
    "Embedded service error",
    "Vendor specific error",
    "Invalid parameter",
    "Write-once vallue or medium already written",
    "Invalid Reply Received",
    "Unknown General Status !!",
    "Unknown General Status !!",
    "Key Failure in path. The Key Segment that was included as the first segment in the path does not match the "
    "destination module.",
    "Path Size Invalid",
    "Unexpected attribute in list. An attempt was made to set an attribute that is not able to be set at this time.",
    "Invalid Member ID",
    "Member not settable",
    "Group 2 only server general failure",
};

// Four driver values get their own text, e.g. 33 gives the no-response text. Every other value, 0
// included, falls to the generic driver error.
void GetDriverStatusText(DWORD dwStatus, CString& strText)
{
    unsigned nId = IDS_TOOL_DRIVER_ERROR;
    switch (dwStatus) {
    case 4:
        nId = IDS_TOOL_DEVICE_ERROR;
        break;
    case 33:
        nId = IDS_TOOL_DRIVER_NO_RESPONSE;
        break;
    case 36:
        nId = IDS_TOOL_DRIVER_NOT_CONFIGURED;
        break;
    case 58:
        nId = IDS_TOOL_DRIVER_NOT_PRESENT;
        break;
    default:
        break;
    }
    strText = LoadToolString(nId);
}

void GetCipStatusText(DWORD dwStatus, CString& strText)
{
    // A value at or past CIP_STATUS_TEXT_COUNT gives the localized unknown-status text instead of
    // reading the table.
    strText = dwStatus < CIP_STATUS_TEXT_COUNT ? CString(CipGeneralStatusTexts[dwStatus])
                                               : LoadToolString(IDS_TOOL_UNKNOWN_CIP);
}

CString GetCipStatusDescription(WORD wGeneral, WORD wExtended)
{
    // General status -> its description's offset from IDS_TOOL_CIP_DESCRIPTION0.
    static const struct
    {
        WORD wGeneral;
        unsigned nOffset;
    } kByGeneral[] = {{0x02, 0}, {0x03, 1}, {0x04, 2}, {0x05, 3}, {0x07, 4}, {0x08, 5}, {0x09, 6}, {0x0C, 7},
                      {0x10, 8}, {0x11, 9}, {0x13, 10}, {0x14, 11}, {0x15, 12}, {0x26, 16}};
    // The extended status is added straight to IDS_TOOL_CONN_FAILURE0, e.g. 0x0106 loads the
    // ownership-conflict entry. An extended value with no entry loads as an empty string.
    if (wGeneral == 0x01)
        return LoadToolString(IDS_TOOL_CONN_FAILURE0 + wExtended);
    // Only extended 0x0114 to 0x0116 have text here, at offsets 13 to 15: 0x0115 gives 13 + 1 =
    // 14.
    if (wGeneral == 0x25) {
        if (wExtended >= 0x0114 && wExtended <= 0x0116)
            return LoadToolString(IDS_TOOL_CIP_DESCRIPTION0 + 13 + (wExtended - 0x0114));
        return CString();
    }
    // Offsets 13 to 15 are left to the 0x25 case. A general status in no row, such as 0 or 0x06,
    // gives an empty description, which callers can test with IsEmpty.
    for (const auto& row : kByGeneral)
        if (row.wGeneral == wGeneral)
            return LoadToolString(IDS_TOOL_CIP_DESCRIPTION0 + row.nOffset);
    return CString();
}

CString GetEmptyText() { return LoadUserString(IDS_LIB_EMPTY); }

CString GetUnknownModuleText(const CString& strExternalId)
{
    return CheckedFormat(LoadUserString(IDS_LIB_UNKNOWN_MODULE), strExternalId);
}

CString GetUnknownChassisText() { return LoadUserString(IDS_LIB_UNKNOWN_CHASSIS); }
