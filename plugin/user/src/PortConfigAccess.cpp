/*
 * Moves a port's TCP/IP and physical-interface settings between a parameter group and a live
 * device. GetValuesFromDevice reads the TCP/IP interface object in one request, or one attribute
 * at a time when the device answers status 8. It then queries the physical link object that the
 * read link path names, converts the wire bytes into the group's parameters and sorts the keys
 * into read and not-read lists. Each write method encodes one device attribute as space-separated
 * hex text and sends it through SendSet, which reports any failure in the output and in a message
 * box. SetValuesToDevice writes one part and SetAllValuesToDevice writes all four in a fixed
 * order; both open the device at the group's GEN_IPADDR and close it when done.
 */
#include "user/PortConfigAccess.h"

#include "user/OnlineDevice.h"
#include "user/OnlineEdsDevice.h"
#include "user/ToolEIPChannel.h"
#include "user/ToolEIPStatus.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/WaitCursor.h"

#include <cstring>
#include <string>

namespace {

// English texts for LoadPortString, matched to the French table by id. Each text's placeholders
// must match the arguments its caller passes; for example, IDS_PORT_WRITE_TWO_FAILED takes two
// names, a status text and two ints.
const ST_STRING_RESOURCE kPortEnglish[] = {
    {IDS_PORT_WRITE_TWO_FAILED, "Error writing %s and %s parameters in the device.\n\nStatus: %s\n\nAdditional "
                                "information: function status %d. CIP status %d."},
    {IDS_PORT_WRITE_ONE_FAILED, "Error writing %s parameter in the device.\n\nStatus: %s\n\nAdditional information: "
                                "function status %d. CIP status %d."},
    {IDS_PORT_WRITE_TCPIP_FAILED, "Error writing TCP/IP parameters in the device.\n\nStatus: %s\n\nAdditional "
                                  "information: function status %d. CIP status %d."},
    {IDS_PORT_WRITE_LINK_FAILED, "Error writing Physical Interface parameters in the device.\n\nStatus: %s\n\n"
                                 "Additional information: function status %d. CIP status %d."},
    {IDS_PORT_READ_FAILED, "Error reading parameters from the device.\n\nStatus: %s\n\nAdditional information: "
                           "function status %d. CIP status %d."},
    {IDS_PORT_OTHER_ADDRESS, "Warning. The IP address read from the device is %d.%d.%d.%d and the IP address "
                             "configured is %d.%d.%d.%d."},
    {IDS_PORT_READ_FIRST, "You have to get values from device before doing a write."},
};

// Must hold the same ids as kPortEnglish, with the same placeholders in the same order, because
// both tables are formatted with the same arguments.
const ST_STRING_RESOURCE kPortFrench[] = {
    {IDS_PORT_WRITE_TWO_FAILED, "Erreur d'écriture des paramètres %s et %s dans l'équipement.\n\nEtat : %s\n\n"
                                "Information complémentaire : état de la fonction %d. Etat CIP %d."},
    {IDS_PORT_WRITE_ONE_FAILED, "Erreur d'écriture du paramètre %s dans l'équipement.\n\nEtat : %s\n\n"
                                "Information complémentaire : état de la fonction %d. Etat CIP %d."},
    {IDS_PORT_WRITE_TCPIP_FAILED, "Erreur d'écriture des paramètres TCP/IP dans l'équipement.\n\nEtat : %s\n\n"
                                  "Information complémentaire : état de la fonction %d. Etat CIP %d."},
    {IDS_PORT_WRITE_LINK_FAILED, "Erreur d'écriture des paramètres de l'interface physique dans l'équipement.\n\n"
                                 "Etat : %s\n\nInformation complémentaire : état de la fonction %d. Etat CIP %d."},
    {IDS_PORT_READ_FAILED, "Erreur de lecture des paramètres de l'équipement.\n\nEtat : %s\n\nInformation "
                           "complémentaire : état de la fonction %d. Etat CIP %d."},
    {IDS_PORT_OTHER_ADDRESS, "Attention. L'adresse IP lue dans l'équipement est %d.%d.%d.%d et l'adresse IP "
                             "configurée est %d.%d.%d.%d."},
    {IDS_PORT_READ_FIRST, "Vous devez lire les valeurs de l'équipement avant de les écrire."},
};

// Parameter flag bit that the host-name read clears when a valid name arrives and tests before
// blanking the value.
constexpr UINT kHidden = 0x01;
constexpr DWORD kLinkReplyBytes = 109;
// Service code sent with every write request in SendSet.
constexpr BYTE kSetAttributeSingle = 0x10;
constexpr DWORD kReplyBytes = 1584;

// Keys reported together for the interface attribute: each one lands in the read or not-read list
// as a block, GEN_IPADDR included, although the read never changes GEN_IPADDR.
const char* const kInterfaceKeys[] = {"GEN_NEWIPADDR",     "GEN_IPADDR",    "GEN_IPMASK", "GEN_PRIMARY_DNS",
                                      "GEN_SECONDARY_DNS", "GEN_IPGATEWAY", "GEN_DOMAIN"};
const char* const kLinkKeys[] = {"PORT_SPEED", "DUPLEX", "AUTO_PORT_DUPLEX"};

// Appends keys to a result list; this overload takes brace lists and the template below takes the
// fixed key arrays.
void AddKeys(CStringArray& arr, std::initializer_list<const char*> keys)
{
    for (const char* pszKey : keys)
        arr.Add(pszKey);
}

template <size_t N>
void AddKeys(CStringArray& arr, const char* const (&keys)[N])
{
    for (const char* pszKey : keys)
        arr.Add(pszKey);
}

// Leaves dw untouched when the group or key is missing, so callers preset the value they want as
// the default.
BOOL ReadDword(CAppParamGroup* pGroup, const char* pszKey, DWORD& dw)
{
    CAppParam* p = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (p == nullptr)
        return FALSE;
    p->GetValue(dw);
    return TRUE;
}

// Unlike the readers, this needs a non-null pGroup; a missing key is skipped without notice.
void WriteDword(CAppParamGroup* pGroup, const char* pszKey, DWORD dw)
{
    if (CAppParam* p = pGroup->_GetAt(pszKey))
        p->SetValue(dw);
}

// The 4 bytes of an address parameter, first octet first; FALSE when missing.
BOOL ReadAddress(CAppParamGroup* pGroup, const char* pszKey, BYTE (&aby)[4])
{
    CAppParam* p = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (p == nullptr)
        return FALSE;
    CByteArray arr;
    p->GetData(arr);
    // A shorter value is padded with zeros, and any bytes beyond the fourth are ignored.
    for (INT_PTR i = 0; i < 4; ++i)
        aby[i] = i < arr.GetSize() ? arr[i] : 0;
    return TRUE;
}

void WriteAddress(CAppParamGroup* pGroup, const char* pszKey, const BYTE (&aby)[4])
{
    CAppParam* p = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (p == nullptr)
        return;
    CByteArray arr;
    // Always stores exactly four bytes, whatever length the parameter held before.
    arr.SetSize(4);
    std::memcpy(arr.GetData(), aby, 4);
    p->SetData(arr);
}

// The record keeps an address as the wire's little-endian number.
void WireToOctets(const BYTE* pbyWire, BYTE (&aby)[4])
{
    for (int i = 0; i < 4; ++i)
        aby[i] = pbyWire[3 - i];
}

void AppendHex(CString& strData, const BYTE* pby, size_t n)
{
    // Each byte becomes two capital hex digits and a space, so every payload is space-separated
    // hex text; 0x0A gives 0A followed by a space.
    for (size_t i = 0; i < n; ++i)
        strData += CheckedFormat("%02X ", static_cast<unsigned>(pby[i]));
}

// Length (16-bit little-endian), the characters, one 0 byte when the length is odd.
void AppendCipString(CString& strData, const CString& strText)
{
    // Example: the text abc gives 03 00 61 62 63 00, where the pad byte keeps the total even.
    const size_t n = static_cast<size_t>(strText.GetLength());
    const BYTE abyLength[2] = {static_cast<BYTE>(n & 0xFF), static_cast<BYTE>((n >> 8) & 0xFF)};
    AppendHex(strData, abyLength, 2);
    AppendHex(strData, reinterpret_cast<const BYTE*>(strText.GetString()), n);
    if (n % 2 != 0) {
        const BYTE byPad = 0;
        AppendHex(strData, &byPad, 1);
    }
}

CString StatusText(DWORD dwDriver, DWORD dwCip)
{
    CString strText;
    // A driver failure takes precedence: the CIP status text is used only when the driver status
    // is 0.
    if (dwDriver != 0)
        GetDriverStatusText(dwDriver, strText);
    else
        GetCipStatusText(dwCip, strText);
    return strText;
}

void Report(const CString& strText)
{
    // The text is kept in g_strMessage, written to the output and then shown in a modal box, so
    // each failure waits until the user dismisses it.
    g_strMessage = strText;
    WriteOutput(g_strMessage, 0);
    AfxMessageBox(g_strMessage, MB_OK);
}

void ReportRead(DWORD dwDriver, DWORD dwCip)
{
    Report(CheckedFormat(LoadPortString(IDS_PORT_READ_FAILED), StatusText(dwDriver, dwCip), static_cast<int>(dwDriver),
                         static_cast<int>(dwCip)));
}

CString DisplayName(CAppParamGroup* pGroup, const char* pszKey)
{
    // Falls back to the raw key when the group lacks it; the display name uses the link's
    // resources when a link exists.
    CAppParam* p = pGroup->_GetAt(pszKey);
    if (p == nullptr)
        return pszKey;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    return p->GetName(pLink != nullptr ? pLink->GetResources() : nullptr);
}

// Sends the value; on failure reports the text made from the status text and
// both statuses and gives FALSE.
template <class MakeText>
BOOL SendSet(COnlineDevice& device, const char* pszPath, const CString& strData, MakeText makeText)
{
    // The reply goes into a scratch buffer and is discarded; only the two statuses decide the
    // result.
    std::string buffer(kReplyBytes, '\0');
    device.SetSendMode(0);
    device.SendRequest(pszPath, kSetAttributeSingle, strData, buffer.data(), kReplyBytes);
    const DWORD dwDriver = device.GetStatus();
    const DWORD dwCip = device.GetEipStatus();
    if (dwDriver == 0 && dwCip == 0)
        return TRUE;
    Report(makeText(StatusText(dwDriver, dwCip), static_cast<int>(dwDriver), static_cast<int>(dwCip)));
    return FALSE;
}

// Opens the device at the group's "GEN_IPADDR"; FALSE when the group has no such address.
BOOL OpenGroupDevice(CAppParamGroup* pGroup, COnlineDevice& device)
{
    BYTE abyAddress[4];
    if (!ReadAddress(pGroup, "GEN_IPADDR", abyAddress))
        return FALSE;
    // The four octets are copied in order into the DWORD's memory, so the first octet sits in its
    // lowest-addressed byte.
    DWORD dwAddress = 0;
    std::memcpy(&dwAddress, abyAddress, 4);
    device.Open(dwAddress, TRUE);
    return TRUE;
}

} // namespace

CString LoadPortString(unsigned nId)
{
    // Built once, on the first call. An id missing from the bundle yields a String N not found
    // text instead of failing.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.port", kPortEnglish, kPortFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText = CheckedFormat("String %d not found", static_cast<int>(nId));
    return strText;
}

CPortConfigAccess::~CPortConfigAccess() = default;

BOOL CPortConfigAccess::GetValuesFromDevice(CAppParamGroup* pGroup, const CByteArray& arrAddress,
                                            CStringArray& arrNotRead, CStringArray& arrRead)
{
    // Both lists are emptied before the null check, so a throw or an early FALSE leaves them
    // empty.
    arrNotRead.RemoveAll();
    arrRead.RemoveAll();
    if (pGroup == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    CWaitCursor wait;
    COnlineDevice device;
    device.Open(arrAddress, TRUE);

    ST_TCPIP_OBJECT object{};
    // Indexed by attribute number 1 to 6; slot 0 is unused. Attributes 3, 4, 5 and 6 gate the
    // decoding below of configuration control, link, interface and host name.
    bool abRead[7] = {};
    device.SendObjectRequest(KIND_TCPIP_GET_ALL, 1, 0, &object, sizeof object);
    // Status 8 is let through to the single-attribute path. Any other CIP error, or any driver
    // error, fails the whole read after one report.
    if (device.GetStatus() != 0 || (device.GetEipStatus() != 0 && device.GetEipStatus() != 8)) {
        ReportRead(device.GetStatus(), device.GetEipStatus());
        device.Close();
        return FALSE;
    }
    if (device.GetEipStatus() == 8) {
        // The object answers single attributes only.
        for (BYTE byAttribute = 1; byAttribute <= 6; ++byAttribute) {
            // Every reply fills the same structure. A failed attribute leaves its fields as they
            // were, is reported on its own and keeps its abRead entry false.
            device.SendAttributeRequest(KIND_TCPIP_GET_SINGLE, 1, byAttribute, &object, sizeof object);
            if (device.GetStatus() != 0 || device.GetEipStatus() != 0)
                ReportRead(device.GetStatus(), device.GetEipStatus());
            else
                abRead[byAttribute] = true;
        }
    } else {
        for (int i = 1; i <= 6; ++i)
            abRead[i] = true;
    }

    // Physical interface: the object the link path names (class in its second
    // byte, instance in its fourth).
    bool bLinkRead = false;
    // At least four path bytes are needed because the second byte is read as the class and the
    // fourth as the instance.
    if (abRead[4] && object.wPhysLinkPathSize >= 4) {
        BYTE abyLink[kLinkReplyBytes] = {};
        COnlineEdsDevice engine;
        engine.SetDeviceId(device.GetDeviceId());
        DWORD dwStatus = 0;
        const CString strPath = CheckedFormat("20 %02X 24 %02X", static_cast<unsigned>(object.abyPhysLinkPath[1]),
                                              static_cast<unsigned>(object.abyPhysLinkPath[3]));
        engine.SendRequest(0, strPath, CString(), 0x01, abyLink, sizeof abyLink, &dwStatus);
        // A reply without both words is not a reading.
        if (dwStatus == 0 && engine.GetStatus() == 0 && engine.GetReplyInfo().wDataSize >= 8) {
            DWORD dwSpeed = 0;
            DWORD dwFlags = 0;
            // Both words are little-endian: bytes 0 to 3 give the speed and bytes 4 to 7 the
            // flags. For example, bytes 64 00 00 00 give speed 100.
            for (int i = 3; i >= 0; --i) {
                dwSpeed = (dwSpeed << 8) | abyLink[i];
                dwFlags = (dwFlags << 8) | abyLink[4 + i];
            }
            // Any speed other than 0, 10, 100 or 1000 is stored as 4.
            WriteDword(pGroup, "PORT_SPEED",
                       dwSpeed == 0 || dwSpeed == 10 || dwSpeed == 100 || dwSpeed == 1000 ? dwSpeed : 4);
            // Flag bit 1 gives DUPLEX. AUTO_PORT_DUPLEX is 1 only when bits 2 to 4 equal 3: flags
            // 0x0E give DUPLEX 1 and AUTO_PORT_DUPLEX 1, while flags 0x06 give DUPLEX 1 and
            // AUTO_PORT_DUPLEX 0.
            WriteDword(pGroup, "DUPLEX", (dwFlags >> 1) & 1);
            WriteDword(pGroup, "AUTO_PORT_DUPLEX", ((dwFlags >> 2) & 7) == 3 ? 1 : 0);
            bLinkRead = true;
        }
    }
    AddKeys(bLinkRead ? arrRead : arrNotRead, kLinkKeys);

    if (abRead[5]) {
        BYTE abyRead[4];
        WireToOctets(object.abyIpAddress, abyRead);
        BYTE abyConfigured[4] = {};
        // The configured address lives on the parent group. The warning appears only when that
        // parameter exists and differs, and the read address is stored either way.
        if (ReadAddress(pGroup->GetParent(), "NET_IPADDR", abyConfigured) &&
            std::memcmp(abyRead, abyConfigured, 4) != 0) {
            g_strMessage = CheckedFormat(LoadPortString(IDS_PORT_OTHER_ADDRESS), abyRead[0], abyRead[1], abyRead[2],
                                         abyRead[3], abyConfigured[0], abyConfigured[1], abyConfigured[2],
                                         abyConfigured[3]);
            AfxMessageBox(g_strMessage, MB_OK);
        }
        // The read address goes into GEN_NEWIPADDR, not GEN_IPADDR, which stays the address the
        // device is reached at.
        WriteAddress(pGroup, "GEN_NEWIPADDR", abyRead);
        const struct
        {
            const char* pszKey;
            const BYTE* pbyWire;
        } addresses[] = {{"GEN_IPMASK", object.abyNetworkMask},
                         {"GEN_IPGATEWAY", object.abyGateway},
                         {"GEN_PRIMARY_DNS", object.abyNameServer},
                         {"GEN_SECONDARY_DNS", object.abyNameServer2}};
        for (const auto& a : addresses) {
            BYTE aby[4];
            WireToOctets(a.pbyWire, aby);
            WriteAddress(pGroup, a.pszKey, aby);
        }
        if (CAppParam* pDomain = pGroup->_GetAt("GEN_DOMAIN")) {
            const size_t n = object.wDomainNameLength;
            // A domain length of 0, above 95 or beyond the buffer clears the parameter. Otherwise
            // exactly n characters are copied, so the name needs no terminator.
            pDomain->SetValue(n >= 1 && n <= 95 && n <= sizeof object.szDomainName
                                  ? CString(std::string(object.szDomainName, n).c_str())
                                  : CString());
        }
    }
    AddKeys(abRead[5] ? arrRead : arrNotRead, kInterfaceKeys);

    if (abRead[6]) {
        if (CAppParam* pHost = pGroup->_GetAt("NET_HOST")) {
            const size_t n = object.wHostNameLength;
            // A valid name is stored and the hidden flag cleared. An invalid one blanks the value
            // only while the parameter is visible, so a hidden host name keeps what it had.
            if (n >= 1 && n <= 127 && n <= sizeof object.szHostName) {
                pHost->SetValue(CString(std::string(object.szHostName, n).c_str()));
                pHost->ModifyFlags(kHidden, 0);
            } else if ((pHost->GetFlags() & kHidden) == 0) {
                pHost->SetValue(CString());
            }
        }
    }
    AddKeys(abRead[6] ? arrRead : arrNotRead, {"NET_HOST"});

    DWORD dwType = 0;
    DWORD dwDns = 0;
    // The low four bits give the method: methods 0, 1 and 2 map to types 2, 1 and 0. A higher
    // method leaves ENABLE_ADDRESS_TYPE unwritten and counted as not read.
    const DWORD dwMethod = object.dwConfigControl & 0x0F;
    if (abRead[3] && dwMethod <= 2) {
        dwType = 2 - dwMethod;
        WriteDword(pGroup, "ENABLE_ADDRESS_TYPE", dwType);
        arrRead.Add("ENABLE_ADDRESS_TYPE");
    } else {
        arrNotRead.Add("ENABLE_ADDRESS_TYPE");
    }
    if (abRead[3]) {
        // Bit 4 of the same word gives ENABLE_DNS whenever attribute 3 was read, whatever the
        // method.
        dwDns = (object.dwConfigControl >> 4) & 1;
        WriteDword(pGroup, "ENABLE_DNS", dwDns);
        arrRead.Add("ENABLE_DNS");
    } else {
        arrNotRead.Add("ENABLE_DNS");
    }

    // Called even after partial reads; dwType and dwDns stay 0 when attribute 3 was not read, and
    // dwType also stays 0 when the method was above 2.
    EnableIPAddressParams(pGroup, dwType);
    EnableDnsParams(dwDns, dwType, pGroup);
    device.Close();
    return TRUE;
}

void CPortConfigAccess::SetValuesToDevice(CAppParamGroup* pGroup, int nIndex, CStringArray& arrNotWritten,
                                          CStringArray& arrWritten)
{
    arrNotWritten.RemoveAll();
    arrWritten.RemoveAll();
    CWaitCursor wait;
    COnlineDevice device;
    // Without a GEN_IPADDR, the method returns with both lists empty and sends nothing.
    if (!OpenGroupDevice(pGroup, device))
        return;
    // Each part writes one attribute; an unknown nIndex writes nothing and leaves both lists
    // empty.
    switch (nIndex) {
    case GROUP_GENERAL:
        WriteConfigControl(pGroup, device, arrNotWritten, arrWritten);
        break;
    case GROUP_TCPIP:
        WriteInterfaceConfig(pGroup, device, arrNotWritten, arrWritten);
        break;
    case GROUP_HOST_NAME:
        WriteHostName(pGroup, device, arrNotWritten, arrWritten);
        break;
    case GROUP_PHYSICAL:
        WriteLinkControl(pGroup, device, arrNotWritten, arrWritten);
        break;
    default:
        break;
    }
    device.Close();
}

void CPortConfigAccess::SetAllValuesToDevice(CAppParamGroup* pGroup, CStringArray& arrNotWritten,
                                             CStringArray& arrWritten)
{
    arrNotWritten.RemoveAll();
    arrWritten.RemoveAll();
    CWaitCursor wait;
    COnlineDevice device;
    if (!OpenGroupDevice(pGroup, device))
        return;
    using Writer = void (CPortConfigAccess::*)(CAppParamGroup*, COnlineDevice&, CStringArray&, CStringArray&);
    // The writers run in this order. Each entry pairs a writer with the keys it reports, so that
    // an exception can still mark those keys as not written.
    const struct
    {
        Writer writer;
        std::initializer_list<const char*> keys;
    } writers[] = {
        {&CPortConfigAccess::WriteConfigControl, {"ENABLE_ADDRESS_TYPE", "ENABLE_DNS"}},
        {&CPortConfigAccess::WriteHostName, {"NET_HOST"}},
        {&CPortConfigAccess::WriteInterfaceConfig,
         {"GEN_IPADDR", "GEN_NEWIPADDR", "GEN_IPMASK", "GEN_IPGATEWAY", "GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS",
          "GEN_DOMAIN"}},
        {&CPortConfigAccess::WriteLinkControl, {"AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"}},
    };
    // A writer that throws leaves its keys unwritten; the others still run.
    for (const auto& w : writers) {
        try {
            (this->*w.writer)(pGroup, device, arrNotWritten, arrWritten);
        } catch (CAppException& e) {
            WriteOutput(e.GetMessageA(), 0);
            AddKeys(arrNotWritten, w.keys);
        } catch (const std::exception& e) {
            WriteOutput(e.what(), 0);
            AddKeys(arrNotWritten, w.keys);
        }
    }
    device.Close();
}

void CPortConfigAccess::WriteConfigControl(CAppParamGroup* pGroup, COnlineDevice& device,
                                           CStringArray& arrNotWritten, CStringArray& arrWritten)
{
    // The all-ones default makes a missing ENABLE_ADDRESS_TYPE encode as method 0, the same as
    // type 2.
    DWORD dwType = 0xFFFFFFFF;
    DWORD dwDns = 0;
    ReadDword(pGroup, "ENABLE_ADDRESS_TYPE", dwType);
    ReadDword(pGroup, "ENABLE_DNS", dwDns);
    // Types 0, 1 and 2 become methods 2, 1 and 0, reversing the read's mapping, and DNS 1 sets bit
    // 4. For example, type 1 with DNS 1 gives 0x11, sent as 11 00 00 00.
    DWORD dwValue = dwType <= 2 ? 2 - dwType : 0;
    if (dwDns == 1)
        dwValue |= 0x10;
    const BYTE aby[4] = {static_cast<BYTE>(dwValue), 0, 0, 0};
    CString strData;
    AppendHex(strData, aby, 4);
    const CString strType = DisplayName(pGroup, "ENABLE_ADDRESS_TYPE");
    const CString strDns = DisplayName(pGroup, "ENABLE_DNS");
    // The path uses the same layout as the link path, class F5 and instance 1, followed by 30 and
    // the attribute number, here 3.
    const BOOL bOk = SendSet(device, "20 F5 24 01 30 03", strData, [&](const CString& strStatus, int nDriver, int nCip) {
        return CheckedFormat(LoadPortString(IDS_PORT_WRITE_TWO_FAILED), strType, strDns, strStatus, nDriver, nCip);
    });
    AddKeys(bOk ? arrWritten : arrNotWritten, {"ENABLE_ADDRESS_TYPE", "ENABLE_DNS"});
}

void CPortConfigAccess::WriteInterfaceConfig(CAppParamGroup* pGroup, COnlineDevice& device,
                                             CStringArray& arrNotWritten, CStringArray& arrWritten)
{
    DWORD dwType = 0;
    if (!ReadDword(pGroup, "ENABLE_ADDRESS_TYPE", dwType) || dwType != 2)
        return; // the device takes its address from a server: nothing to write
    CString strData;
    // The payload order is new address, mask, gateway, then primary and secondary name server,
    // each turned back to wire order. A missing key adds no bytes.
    for (const char* pszKey : {"GEN_NEWIPADDR", "GEN_IPMASK", "GEN_IPGATEWAY", "GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS"}) {
        BYTE aby[4];
        if (!ReadAddress(pGroup, pszKey, aby))
            continue;
        const BYTE abyWire[4] = {aby[3], aby[2], aby[1], aby[0]};
        AppendHex(strData, abyWire, 4);
    }
    CString strDomain;
    if (CAppParam* pDomain = pGroup->_GetAt("GEN_DOMAIN"))
        pDomain->GetValue(strDomain);
    // The domain follows as a CIP string; a missing GEN_DOMAIN is sent with length 0, as 00 00.
    AppendCipString(strData, strDomain);
    const BOOL bOk = SendSet(device, "20 F5 24 01 30 05", strData, [&](const CString& strStatus, int nDriver, int nCip) {
        return CheckedFormat(LoadPortString(IDS_PORT_WRITE_TCPIP_FAILED), strStatus, nDriver, nCip);
    });
    // On failure, the message has already been shown and the configuration's addresses stay
    // unchanged.
    AddKeys(bOk ? arrWritten : arrNotWritten, kInterfaceKeys);
    if (!bOk)
        return;
    // The configuration follows the device to its new address.
    BYTE abyNew[4];
    if (ReadAddress(pGroup, "GEN_NEWIPADDR", abyNew)) {
        // NET_IPADDR on the parent and GEN_IPADDR both take GEN_NEWIPADDR, so the next open uses
        // the new address.
        WriteAddress(pGroup->GetParent(), "NET_IPADDR", abyNew);
        WriteAddress(pGroup, "GEN_IPADDR", abyNew);
    }
}

void CPortConfigAccess::WriteLinkControl(CAppParamGroup* pGroup, COnlineDevice& device, CStringArray& arrNotWritten,
                                         CStringArray& arrWritten)
{
    DWORD dwAuto = 0;
    DWORD dwSpeed = 0;
    DWORD dwDuplex = 0;
    ReadDword(pGroup, "AUTO_PORT_DUPLEX", dwAuto);
    ReadDword(pGroup, "PORT_SPEED", dwSpeed);
    ReadDword(pGroup, "DUPLEX", dwDuplex);
    // Bit 0 of the control word is auto. The duplex bit 1 and the speed word are sent only when
    // auto is off and the speed is 10, 100 or 1000. For example, auto 0, speed 100 and duplex 1
    // give control 2 and the bytes 02 00 64 00.
    WORD wControl = dwAuto & 1;
    WORD wSpeed = 0;
    if ((dwAuto & 1) == 0 && (dwSpeed == 10 || dwSpeed == 100 || dwSpeed == 1000)) {
        wControl |= static_cast<WORD>((dwDuplex & 1) << 1);
        wSpeed = static_cast<WORD>(dwSpeed);
    }
    const BYTE aby[4] = {static_cast<BYTE>(wControl), static_cast<BYTE>(wControl >> 8), static_cast<BYTE>(wSpeed),
                         static_cast<BYTE>(wSpeed >> 8)};
    CString strData;
    AppendHex(strData, aby, 4);
    const BOOL bOk = SendSet(device, "20 F6 24 01 30 06", strData, [&](const CString& strStatus, int nDriver, int nCip) {
        return CheckedFormat(LoadPortString(IDS_PORT_WRITE_LINK_FAILED), strStatus, nDriver, nCip);
    });
    AddKeys(bOk ? arrWritten : arrNotWritten, {"AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"});
}

void CPortConfigAccess::WriteHostName(CAppParamGroup* pGroup, COnlineDevice& device, CStringArray& arrNotWritten,
                                      CStringArray& arrWritten)
{
    CString strHost;
    if (CAppParam* pHost = pGroup->_GetAt("NET_HOST"))
        pHost->GetValue(strHost);
    CString strData;
    // An absent NET_HOST is sent as an empty name, 00 00.
    AppendCipString(strData, strHost);
    const CString strName = DisplayName(pGroup, "NET_HOST");
    const BOOL bOk = SendSet(device, "20 F5 24 01 30 06", strData, [&](const CString& strStatus, int nDriver, int nCip) {
        return CheckedFormat(LoadPortString(IDS_PORT_WRITE_ONE_FAILED), strName, strStatus, nDriver, nCip);
    });
    AddKeys(bOk ? arrWritten : arrNotWritten, {"NET_HOST"});
}
