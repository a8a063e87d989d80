/*
 * Turns encapsulation commands, encapsulation status codes, CIP services and CIP general status
 * codes into readable names. It does this by linear search in four small constant tables. A code
 * not listed yields "unknown".
 */
#include "common/CipCodes.h"

namespace eip {

namespace {

template <typename T>
struct ST_CODE_NAME {
    T code;
    const char* pszName;
};

// N is deduced from the array reference, so each table is scanned whole without a separate count.
// If two entries share a code, the first one wins.
template <typename T, std::size_t N>
const char* Lookup(const ST_CODE_NAME<T> (&table)[N], T code)
{
    for (const auto& e : table) {
        if (e.code == code) {
            return e.pszName;
        }
    }
    // A static string is returned in every case, never null, so the result can be printed
    // directly.
    return "unknown";
}

// The element type matches the width EncapCommandName takes, so Lookup deduces one T from both the
// table and the argument.
constexpr ST_CODE_NAME<std::uint16_t> s_aCommands[] = {
    {ENCAP_NOP, "NOP"},
    {ENCAP_LIST_TARGETS, "ListTargets"},
    {ENCAP_LIST_SERVICES, "ListServices"},
    {ENCAP_LIST_IDENTITY, "ListIdentity"},
    {ENCAP_LIST_INTERFACES, "ListInterfaces"},
    {ENCAP_REGISTER_SESSION, "RegisterSession"},
    {ENCAP_UNREGISTER_SESSION, "UnRegisterSession"},
    {ENCAP_SEND_RR_DATA, "SendRRData"},
    {ENCAP_SEND_UNIT_DATA, "SendUnitData"},
    {ENCAP_INDICATE_STATUS, "IndicateStatus"},
    {ENCAP_CANCEL, "Cancel"},
};

constexpr ST_CODE_NAME<std::uint32_t> s_aEncapStatus[] = {
    {ENCAP_STATUS_SUCCESS, "Success"},
    {ENCAP_STATUS_INVALID_COMMAND, "Invalid or unsupported command"},
    {ENCAP_STATUS_NO_MEMORY, "Insufficient memory"},
    {ENCAP_STATUS_INCORRECT_DATA, "Poorly formed or incorrect data"},
    {ENCAP_STATUS_INVALID_SESSION, "Invalid session handle"},
    {ENCAP_STATUS_INVALID_LENGTH, "Invalid length"},
    {ENCAP_STATUS_UNSUPPORTED_PROTOCOL, "Unsupported protocol revision"},
};

constexpr ST_CODE_NAME<std::uint8_t> s_aServices[] = {
    {CIP_GET_ATTRIBUTES_ALL, "Get_Attributes_All"},
    {CIP_RESET, "Reset"},
    {CIP_GET_ATTRIBUTE_SINGLE, "Get_Attribute_Single"},
    {CIP_SET_ATTRIBUTE_SINGLE, "Set_Attribute_Single"},
    {CIP_FORWARD_CLOSE, "Forward_Close"},
    {CIP_UNCONNECTED_SEND, "Unconnected_Send"},
    {CIP_FORWARD_OPEN, "Forward_Open"},
};

// General status codes are looked up as given; unlike services, no bit is masked.
constexpr ST_CODE_NAME<std::uint8_t> s_aStatus[] = {
    {CIP_OK, "Success"},
    {CIP_CONNECTION_FAILURE, "Connection failure"},
    {CIP_RESOURCE_UNAVAILABLE, "Resource unavailable"},
    {CIP_INVALID_PARAMETER_VALUE, "Invalid parameter value"},
    {CIP_PATH_SEGMENT_ERROR, "Path segment error"},
    {CIP_PATH_DESTINATION_UNKNOWN, "Path destination unknown"},
    {CIP_PARTIAL_TRANSFER, "Partial transfer"},
    {CIP_SERVICE_NOT_SUPPORTED, "Service not supported"},
    {CIP_INVALID_ATTRIBUTE_VALUE, "Invalid attribute value"},
    {CIP_OBJECT_STATE_CONFLICT, "Object state conflict"},
    {CIP_ATTRIBUTE_NOT_SETTABLE, "Attribute not settable"},
    {CIP_PRIVILEGE_VIOLATION, "Privilege violation"},
    {CIP_DEVICE_STATE_CONFLICT, "Device state conflict"},
    {CIP_REPLY_DATA_TOO_LARGE, "Reply data too large"},
    {CIP_NOT_ENOUGH_DATA, "Not enough data"},
    {CIP_ATTRIBUTE_NOT_SUPPORTED, "Attribute not supported"},
    {CIP_TOO_MUCH_DATA, "Too much data"},
    {CIP_MISSING_LIST_ENTRY, "Missing attribute list entry data"},
    {CIP_EMBEDDED_SERVICE_ERROR, "Embedded service error"},
    {CIP_INVALID_PARAMETER, "Invalid parameter"},
};

} // namespace

const char* EncapCommandName(std::uint16_t wCommand)
{
    return Lookup(s_aCommands, wCommand);
}

const char* EncapStatusName(std::uint32_t dwStatus)
{
    return Lookup(s_aEncapStatus, dwStatus);
}

const char* CipServiceName(std::uint8_t byService)
{
    // The mask clears bit 7, so a reply's service gets its request's name: 0x81 and 0x01 both look
    // up 0x01. The cast back is needed because & promotes to int, which would not match the
    // table's T.
    return Lookup(s_aServices, static_cast<std::uint8_t>(byService & 0x7F));
}

const char* CipStatusName(std::uint8_t byStatus)
{
    return Lookup(s_aStatus, byStatus);
}

} // namespace eip
