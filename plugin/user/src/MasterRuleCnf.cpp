/*
 * Builds the configuration block files for a master EtherNet/IP channel. The constructor picks the
 * file name and the connection count: read from the configuration root, or 128 when there is no
 * root. DeclareFiles must run first: it opens the CNFSERV, CNFADMIO and CNFEIPIO block files, sets
 * the block pointers that later calls use, and registers the member records in blocks.
 * WriteRecords is then called per CHANNEL or TCPIP node to fill m_stGeneral and its item, and
 * Finish saves the parameter tree and adds the EtherNet/IP I/O summary record. NewEquipment,
 * AddMessageEntry and NewAdmioEntry grow their tables and keep the counts in the general and I/O
 * table records in step.
 */
#include "user/MasterRuleCnf.h"
#include "user/UserRuleCnfEtherNetIP.h"

#include "common/BaseCnfFile.h"
#include "common/BaseWriteCnfFileTools.h"
#include "common/CnfBlock.h"
#include "common/CnfBlockFile.h"
#include "common/CnfResource.h"
#include "common/PluginGlobals.h"
#include "common/StaticMapStringToRef.h"

#include "blockfile/CnfLib.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ui/WaitCursor.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include <cstring>

// Registration pairs the class with _ResourcesInit and the name "Rule MASTER";
// RegisterCnfRuleClasses hands this struct over at load.
IMPLEMENT_DYNCREATE(CMasterRuleCnf, CBaseRuleCnf)
CAppDynamic::ST_REGISTER_CLASS CMasterRuleCnf::m_stRegisterClass = {RUNTIME_CLASS(CMasterRuleCnf),
    &CMasterRuleCnf::_ResourcesInit, "Rule MASTER"};

namespace {

// Path under the configuration root that the constructor reads the connection count from.
const char kMaxConnectionsKey[] = "CHANNEL\\GEN_GROUP_GENERAL\\GEN_MAX_CONNECTIONS";
// Without a configuration root: the bitmap of 128 connections.
constexpr DWORD kDefaultMaxConnections = 128;

// Reference values that NodeKeys maps node keys to; WriteRecords dispatches on them.
enum : UINT { NODE_CHANNEL = 0, NODE_TCPIP = 1 };

// Function-local statics, so the map is built once, on the first call.
const CStaticMapStringToRef& NodeKeys()
{
    static const ST_STRING_TO_REF kTable[] = {{"CHANNEL", NODE_CHANNEL}, {"TCPIP", NODE_TCPIP}};
    static const CStaticMapStringToRef s_map(kTable);
    return s_map;
}

// One bit per connection, rounded up to whole bytes: 128 gives 16, 130 gives 16 + 1 = 17, and 0
// gives 0.
DWORD BitmapBytes(DWORD dwConnections)
{
    return dwConnections / 8 + (dwConnections % 8 != 0 ? 1 : 0);
}

// Text into a field of nWidth bytes: zeros after it, none when it fills the field.
void CopyText(char* pszField, const CString& strText, UINT nWidth)
{
    // Text longer than nWidth is cut to nWidth bytes; a shorter text leaves nWidth - length zero
    // bytes.
    const UINT nCopy = std::min<UINT>(static_cast<UINT>(strText.GetLength()), nWidth);
    std::memcpy(pszField, strText.GetString(), nCopy);
    std::memset(pszField + nCopy, 0, nWidth - nCopy);
}

} // namespace

// Called through m_stRegisterClass; it creates the resource profile under the class name.
void CMasterRuleCnf::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CMasterRuleCnf");
}

CMasterRuleCnf::CMasterRuleCnf()
{
    SetFileName("CNFMAST.000");
    if (CAppParamGroup* pRoot = GetConfigRoot()) {
        m_dwMaxConnections = 0;
        pRoot->GetValue(kMaxConnectionsKey, m_dwMaxConnections);
    } else {
        m_dwMaxConnections = kDefaultMaxConnections;
    }
    // The bitmap size alone, with no input offset: with the default 128 connections this is 16.
    m_dwInputDataStart = BitmapBytes(m_dwMaxConnections);
}

CMasterRuleCnf::~CMasterRuleCnf() = default;

void CMasterRuleCnf::DeclareFiles()
{
    // The writer that owns the main configuration file also creates its sibling block files;
    // without it nothing can be declared.
    CBaseCnfFile* pWriter = m_pCnfFile != nullptr ? m_pCnfFile->GetOwner() : nullptr;
    if (pWriter == nullptr)
        APP_THROW("Bad pointer");
    m_pServFile = pWriter->FindOrCreateBlockFile("CNFSERV.100", TRUE);
    const UINT nProtocol = GetProtocol();
    WriteDisplayIni();
    m_pAdmioFile = pWriter->FindOrCreateBlockFile("CNFADMIO.100", TRUE);
    m_pEipIoFile = pWriter->FindOrCreateBlockFile("CNFEIPIO.1CB", TRUE);
    // Any one of the three files missing stops the declaration.
    if (m_pServFile == nullptr || m_pAdmioFile == nullptr || m_pEipIoFile == nullptr)
        APP_THROW("Bad pointer");

    // Defaults first, then the fixed overrides; both counts start at 0 and are raised by
    // NewEquipment and AddMessageEntry.
    CnfGeneralDefaults(&m_stGeneral);
    m_stGeneral.wEipHeaderVersion = GetEipHeaderVersion();
    m_stGeneral.byProtocol = static_cast<BYTE>(nProtocol);
    // The 15-character tag goes through CopyText, so the rest of the field, if any, is
    // zero-filled.
    CopyText(m_stGeneral.szProductTag, "ETHERNET/IP    ", sizeof m_stGeneral.szProductTag);
    m_stGeneral.wEquipmentCount = 0;
    m_stGeneral.wMsgEntryCount = 0;

    // The general block carries m_stGeneral plus an item of GENERAL_ITEM_SIZE bytes, which
    // WriteChannel zeroes and fills through BuildGeneralItem.
    CCnfBlock* pGeneral = m_pCnfFile->AddBlock(sizeof(CNF_GENERAL));
    pGeneral->AddRecord(&m_stGeneral);
    pGeneral->SetItem(&m_stGeneralItem);
    pGeneral->SetItemSize(GENERAL_ITEM_SIZE);
    // The message, equipment and equipment-extension tables are declared right after the general
    // block, in this order.
    m_msgEntries.Declare(m_pCnfFile);
    m_equipment.Declare(m_pCnfFile);
    m_equipmentExt.Declare(m_pCnfFile);

    // Block 0 stays empty here, and only its pointer is kept; the table block after it holds
    // m_stAdmioTable, which NewAdmioEntry fills.
    m_pAdmioBlock0 = m_pAdmioFile->AddBlock(sizeof(CNF_ADMIO_ENTRY));
    CnfAdmioTableDefaults(&m_stAdmioTable);
    m_pAdmioFile->AddBlock(sizeof(CNF_ADMIO_TABLE))->AddRecord(&m_stAdmioTable);

    CnfServGeneralDefaults(&m_stServGeneral);
    m_pServFile->AddBlock(sizeof(CNF_SERV_GENERAL))->AddRecord(&m_stServGeneral);
    m_stServGeneral.wReserved0 = 0;
    m_pServBlock1 = m_pServFile->AddBlock(sizeof(CNF_SERV_ENTRY));

    // Block 0 receives m_stEipIoSummary only in Finish, after the parameter tree is saved.
    m_pEipIoBlock0 = m_pEipIoFile->AddBlock(sizeof(CNF_EIPIO_SUMMARY));
    CnfEipioSummaryDefaults(&m_stEipIoSummary);
    m_pEipIoBlock1 = m_pEipIoFile->AddBlock(sizeof(CNF_EIPIO_DEVICE));
    // This fixed-size block keeps no pointer; it holds the slot between the device block and the
    // instance block, so blocks 3 to 6 keep their positions.
    m_pEipIoFile->AddBlock(CNF_EIPIO_UNUSED_RECORD_SIZE);
    m_pEipIoBlock3 = m_pEipIoFile->AddBlock(sizeof(CNF_EIPIO_INSTANCE));
    m_pEipIoBlock4 = m_pEipIoFile->AddBlock(sizeof(CNF_EIPIO_ASSEMBLY));
    m_pEipIoBlock5 = m_pEipIoFile->AddBlock(sizeof(CNF_EIPIO_CONNECTION));
    m_pEipIoBlock6 = m_pEipIoFile->AddBlock(sizeof(CNF_EIPIO_LOCAL_SLAVE));
}

// A node whose key is neither CHANNEL nor TCPIP throws instead of being skipped.
void CMasterRuleCnf::WriteRecords(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        APP_THROW("Bad pointer");
    UINT nKind = 0;
    if (!NodeKeys().GetRef(pNode->GetKey(), nKind))
        APP_THROW("Error during bloc-file creation");
    // The map holds only two values, so every other accepted key is TCPIP.
    if (nKind == NODE_CHANNEL)
        WriteChannel(pNode);
    else
        WriteTcpIp(pNode);
}

void CMasterRuleCnf::WriteChannel(CAppParamGroup* pNode)
{
    CNF_GENERAL& g = m_stGeneral;
    ReadCnfKey(g.byTimeOutReq, pNode, "GEN_TIME_OUT_REQ", TRUE);
    // The product is computed in UINT and then clamped: a timeout of 70 gives 280, stored as 255;
    // 40 gives 160.
    const UINT nTimeOutX4 = 4u * g.byTimeOutReq;
    g.byTimeOutReqX4 = static_cast<BYTE>(nTimeOutX4 > 255 ? 255 : nTimeOutX4);
    ReadCnfKey(g.byMaxReq, pNode, "GEN_MAX_REQ", TRUE);

    DWORD dwValue = 0;
    ReadCnfKey(dwValue, pNode, "GEN_GROUP_GENERAL\\GEN_OUTPUT_CURRENT_SIZE", TRUE);
    // Only the low 16 bits are doubled before the WORD cast: 100 gives 200, and 0x8001 gives
    // 0x10002, stored as 2.
    g.wOutputSize = static_cast<WORD>((dwValue & 0xFFFF) * 2);
    ReadCnfKey(dwValue, pNode, "GEN_GROUP_GENERAL\\GEN_INPUT_OFFSET", TRUE);
    g.wInputOffset = static_cast<WORD>(dwValue);
    // Input offset plus the bitmap bytes: offset 10 with 128 connections gives 10 + 16 = 26.
    g.wInputDataStart = static_cast<WORD>(dwValue + BitmapBytes(m_dwMaxConnections));
    ReadCnfKey(g.wOutputOffset, pNode, "GEN_GROUP_GENERAL\\GEN_OUTPUT_OFFSET", TRUE);
    ReadCnfKey(dwValue, pNode, "GEN_GROUP_GENERAL\\GEN_INPUT_CURRENT_SIZE", TRUE);
    g.wInputSize = static_cast<WORD>((dwValue & 0xFFFF) * 2);
    ReadCnfKey(g.wEmRequestTimeout, pNode, "GEN_GROUP_ETHERNET_IP\\EM_REQ_TIMEOUT", TRUE);
    ReadCnfKey(g.wRunTimeFlags, pNode, "GEN_GROUP_ETHERNET_IP\\STOP_BEHAVIOR", TRUE);
    ReadCnfKey(dwValue, pNode, "GEN_GROUP_ETHERNET_IP\\ALLOW_EXP_MESS", TRUE);
    // STOP_BEHAVIOR gives the low bits and ALLOW_EXP_MESS is ORed in one bit higher: 1 and 1 give
    // 3.
    g.wRunTimeFlags = static_cast<WORD>(g.wRunTimeFlags | (dwValue << 1));
    ReadCnfKey(m_dwEmRpi, pNode, "GEN_GROUP_ETHERNET_IP\\EM_CONN_RPI", TRUE);

    // The GEN_GROUP_ETHERNET group is optional; without it byEthBaudRate keeps its default.
    CAppParam* pEthernet = pNode->_GetAt("GEN_GROUP_ETHERNET");
    if (pEthernet != nullptr && pEthernet->GetGroup() != nullptr)
        ReadCnfKey(g.byEthBaudRate, pEthernet->GetGroup(), "ETH_BAUD_RATE", TRUE);

    ReadCnfKey(dwValue, pNode, "ETH_AUTO_ADDR", TRUE);
    // With automatic addressing ETH_ADDR is not read, and abyEthAddr keeps its default bytes.
    if (dwValue != 0) {
        g.byEthAutoAddr = 1;
    } else {
        g.byEthAutoAddr = 0;
        ReadConfigArray("ETH_ADDR", g.abyEthAddr, sizeof g.abyEthAddr, pNode);
    }
    ReadCnfKey(g.byLifetime, pNode, "ETH_LIFETIME", TRUE);

    CAppParamGroup* pRoot = GetConfigRoot();
    CAppParamGroup* pTcpIp = nullptr;
    // The IP address comes from the root's TCPIP group. WriteTcpIp also writes abyIpAddr, and
    // zeroes it when ADDR_MODE is nonzero, so whichever node WriteRecords handles last decides the
    // value.
    if (pRoot == nullptr || !pRoot->GetAt("TCPIP", pTcpIp))
        APP_THROW("Bad pointer");
    ReadConfigArray("GEN_IPADDR", g.abyIpAddr, sizeof g.abyIpAddr, pTcpIp);

    g.dwReserved737 = 1;
    g.dwReserved741 = 1;
    g.dwReserved745 = 1;

    // The forward-open timeouts go into m_stGeneral, not the item; bytes of the item after the
    // last section written stay zero.
    std::memset(&m_stGeneralItem, 0, sizeof m_stGeneralItem);
    WriteForwardOpenTimeouts(pNode);
    BuildGeneralItem(pNode);
}

void CMasterRuleCnf::WriteTcpIp(CAppParamGroup* pNode)
{
    CNF_GENERAL& g = m_stGeneral;
    ReadConfigArray("GEN_IPADDR", g.abyIpAddr, sizeof g.abyIpAddr, pNode);
    ReadConfigArray("GEN_IPGATEWAY", g.abyGateway, sizeof g.abyGateway, pNode);
    ReadConfigArray("GEN_IPMASK", g.abyMask, sizeof g.abyMask, pNode);
    ReadCnfKey(g.byAddrMode, pNode, "ADDR_MODE", TRUE);
    // A nonzero address mode clears the address, gateway and mask that were just read.
    if (g.byAddrMode != 0) {
        std::memset(g.abyIpAddr, 0, sizeof g.abyIpAddr);
        std::memset(g.abyGateway, 0, sizeof g.abyGateway);
        std::memset(g.abyMask, 0, sizeof g.abyMask);
    }
    ReadConfigArray("SNMP_IP_MANAGER1", g.abySnmpManager1, sizeof g.abySnmpManager1, pNode);
    ReadConfigArray("SNMP_IP_MANAGER2", g.abySnmpManager2, sizeof g.abySnmpManager2, pNode);
    CopyStringKey("SNMP_COMMUNITY_SET", g.szSnmpCommunitySet, pNode, sizeof g.szSnmpCommunitySet);
    CopyStringKey("SNMP_COMMUNITY_GET", g.szSnmpCommunityGet, pNode, sizeof g.szSnmpCommunityGet);
    CopyStringKey("SNMP_COMMUNITY_TRAP", g.szSnmpCommunityTrap, pNode, sizeof g.szSnmpCommunityTrap);
    CopyStringKey("SNMP_LOCATION", g.szSnmpLocation, pNode, sizeof g.szSnmpLocation);
    CopyStringKey("SNMP_CONTACT", g.szSnmpContact, pNode, sizeof g.szSnmpContact);
    ReadCnfKey(g.dwSnmpFlags, pNode, "SNMP_SECURITY_FAILURE", FALSE);
    DWORD dwManage = 0;
    ReadCnfKey(dwManage, pNode, "SNMP_MANAGE", FALSE);
    // SNMP_SECURITY_FAILURE fills the low bit, and SNMP_MANAGE is ORed in one bit higher.
    g.dwSnmpFlags = DWORD(g.dwSnmpFlags) | (dwManage << 1);
}

// Picks the smallest tick from 1 to 15 for which the timeout is below 255 << tick, then stores
// timeout >> tick. For example, 1000 ms fails at tick 1 (510) and fits at tick 2 (1020), so the
// tick is 2 and the count is 250. Timeouts of 255 << 15 = 8355840 or more return FALSE and leave
// both outputs unchanged.
BOOL CMasterRuleCnf::ComputeTimeTicks(DWORD dwTimeoutMs, BYTE& byTick, BYTE& byTicks)
{
    // The tick has four bits: 16 and above would reach the priority bit.
    for (UINT nTick = 1; nTick <= 15; ++nTick) {
        if (static_cast<unsigned long long>(dwTimeoutMs) < (255ull << nTick)) {
            byTick = static_cast<BYTE>(nTick);
            byTicks = static_cast<BYTE>(dwTimeoutMs >> nTick);
            return TRUE;
        }
    }
    return FALSE;
}

void CMasterRuleCnf::WriteForwardOpenTimeout(CAppParamGroup* pNode, const CString& strKey, BYTE& byTick,
    BYTE& byTicks)
{
    DWORD dwTimeout = 0;
    ReadCnfKey(dwTimeout, pNode, strKey, TRUE);
    // A timeout out of range does not throw: it shows the message, logs it, and keeps the previous
    // tick values while writing goes on.
    if (ComputeTimeTicks(dwTimeout, byTick, byTicks))
        return;
    const CString strText = LoadCnfString(IDS_CNF_TIME_TICK);
    AfxMessageBox(strText, MB_OK);
    WriteOutput(strText, 0);
}

void CMasterRuleCnf::WriteForwardOpenTimeouts(CAppParamGroup* pNode)
{
    CNF_GENERAL& g = m_stGeneral;
    WriteForwardOpenTimeout(pNode, "GEN_GROUP_ETHERNET_IP\\FWOPEN_IO", g.byIoFwOpenTimeTick, g.byIoFwOpenTimeoutTicks);
    WriteForwardOpenTimeout(pNode, "GEN_GROUP_ETHERNET_IP\\FWOPEN_EM", g.byEmFwOpenTimeTick, g.byEmFwOpenTimeoutTicks);
}

// Sections are written in the order TARGET, SERVICE, COMM. For example, with only a SERVICE_*
// group, the item starts with 02 00 00 00 for the empty TARGET section, followed by the SERVICE
// header (2 + record size, count 1) and its record, and then 02 00 00 00 for COMM.
void CMasterRuleCnf::BuildGeneralItem(CAppParamGroup* pNode)
{
    BYTE* pItem = m_stGeneralItem.abyData;
    UINT nOffset = 0;
    // One section: u16 length (2 + its record), u16 count, the record. The item
    // has room for one group of each kind; a second one is refused by name.
    auto section = [&](const char* pszPattern, UINT nRecordSize, auto fill) {
        CAppParamGroup* pFound = nullptr;
        POSITION pos = pNode->GetStartPosition();
        while (pos != nullptr) {
            // Each child matching the pattern is visited; a match that is not a group throws.
            CAppParam* pChild = pNode->GetNextPtr(pszPattern, pos);
            if (pChild == nullptr)
                break;
            CAppParamGroup* pGroup = pChild->GetGroup();
            if (pGroup == nullptr)
                APP_THROW("Error Group Connection");
            if (pFound != nullptr)
                APP_THROW("Error Group Connection: %s is a second %s group; the general item holds one",
                    pChild->GetKey(), pszPattern);
            pFound = pGroup;
        }
        // The length counts the count word plus any record, so an empty section has length 2 and
        // count 0.
        PutLeWord(pItem + nOffset, static_cast<WORD>(2 + (pFound != nullptr ? nRecordSize : 0)));
        PutLeWord(pItem + nOffset + 2, pFound != nullptr ? 1 : 0);
        nOffset += 4;
        if (pFound != nullptr) {
            fill(pFound, pItem + nOffset);
            nOffset += nRecordSize;
        }
    };

    section("TARGET_*", sizeof(CNF_TARGET_RECORD), [this](CAppParamGroup* pGroup, BYTE* pDest) {
        CNF_TARGET_RECORD r = {};
        r.wKind = 1;
        // The record's own length leaves out the four bytes of wKind and wLength.
        r.wLength = sizeof r - 4;
        ReadCnfKey(r.wVersion, pGroup, "TARGET_VERSION", TRUE);
        ReadCnfKey(r.wFlag, pGroup, "TARGET_FLAG", TRUE);
        ReadCnfKey(r.wSinFamily, pGroup, "TARGET_SIN_FAMILLY", TRUE);
        ReadCnfKey(r.wSinPort, pGroup, "TARGET_SIN_PORT", TRUE);
        ReadCnfKey(r.abySinAddr, pGroup, "TARGET_SIN_ADDR", TRUE);
        // The same address is stored twice in the record.
        std::memcpy(r.abySinAddrCopy, r.abySinAddr, sizeof r.abySinAddr);
        std::memcpy(pDest, &r, sizeof r);
    });
    section("SERVICE_*", sizeof(CNF_SERVICE_RECORD), [this](CAppParamGroup* pGroup, BYTE* pDest) {
        CNF_SERVICE_RECORD r = {};
        r.wKind = 0x0100;
        r.wLength = sizeof r - 4;
        ReadCnfKey(r.wVersion, pGroup, "SERVICE_VERSION", TRUE);
        ReadCnfKey(r.wFlags, pGroup, "SERVICE_FLAGS", TRUE);
        ReadCnfKey(r.szName, pGroup, "SERVICE_NAME", TRUE);
        std::memcpy(pDest, &r, sizeof r);
    });
    section("COMM_*", sizeof(CNF_COMM_RECORD), [this](CAppParamGroup* pGroup, BYTE* pDest) {
        CNF_COMM_RECORD r = {};
        r.wKind = 2;
        r.wLength = sizeof r - 4;
        ReadCnfKey(r.wVendor, pGroup, "COMM_VENDOR", TRUE);
        ReadCnfKey(r.wNetwork, pGroup, "COMM_NETWORK", TRUE);
        ReadCnfKey(r.wInterface, pGroup, "COMM_INTERFACE", TRUE);
        ReadCnfKey(r.wTarget, pGroup, "COMM_TARGET", TRUE);
        ReadCnfKey(r.dwHandle, pGroup, "COMM_HANDLE", TRUE);
        ReadCnfKey(r.dwNode, pGroup, "COMM_NODE", TRUE);
        ReadCnfKey(r.dwNodeMax, pGroup, "COMM_NODEMAX", TRUE);
        ReadCnfKey(r.wFlags, pGroup, "COMM_FLAGS", TRUE);
        ReadCnfKey(r.wMtu, pGroup, "COMM_MTU", TRUE);
        ReadCnfKey(r.szName, pGroup, "COMM_NAME", TRUE);
        ReadCnfKey(r.szAlias, pGroup, "COMM_ALIAS", TRUE);
        ReadCnfKey(r.dwPad, pGroup, "COMM_PAD", TRUE);
        std::memcpy(pDest, &r, sizeof r);
    });
}

// A key that is missing, or that is not a value, is logged and then throws; the text is fitted
// into the fixed-width field by CopyText.
void CMasterRuleCnf::CopyStringKey(const CString& strKey, char* pszField, CAppParamGroup* pNode, UINT nWidth)
{
    auto* pValue = dynamic_cast<CAppParamValue*>(pNode->_GetAt(strKey));
    if (pValue == nullptr) {
        WriteOutput(CheckedFormat("ERROR writing configuration: %s key not found. \n", strKey), 0);
        APP_THROW("Error during configuration writing");
    }
    CString strText;
    pValue->GetValue(strText);
    CopyText(pszField, strText, nWidth);
}

void CMasterRuleCnf::WriteDisplayIni()
{
    CAppParamGroup* pOptions = GetDisplayOptions();
    if (pOptions == nullptr)
        APP_THROW("Bad pointer");
    const CString strFile = GetConfigPath() + "appcnfg.ini";
    const struct
    {
        const char* pszKey;
        const char* pszEntry;
    } kEntries[] = {{"DISPLAY_ADDRESS", "address"}, {"DISPLAY_KESTRANE NUMBER", "kestrane number"},
        {"DISPLAY_CATALOG_PRODUCT", "catalog or product name"}};
    for (const auto& entry : kEntries) {
        const DWORD dwValue = ReadConfigDword(entry.pszKey, pOptions);
        WritePrivateProfileString("display", entry.pszEntry,
            CheckedFormat("%d", static_cast<int>(dwValue)), strFile);
    }
}

// Saves the whole parameter tree to EipIOBin.<card><channel>, e.g. card 1 and channel 2 give
// EipIOBin.12, and shows the wait cursor only during the save. The summary record is added last.
void CMasterRuleCnf::Finish()
{
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr || m_pEipIoBlock0 == nullptr)
        APP_THROW("Bad pointer");
    const CString strFile =
        GetConfigPath() + CheckedFormat("EipIOBin.%d%d", static_cast<int>(GetCardNumber()), static_cast<int>(GetChannelNumber()));
    {
        CWaitCursor wait;
        CAppStreamBin::Save(pRoot, strFile, nullptr);
    }
    m_pEipIoBlock0->AddRecord(&m_stEipIoSummary);
}

// Each new equipment record raises wEquipmentCount, keeping the count equal to the table size.
CNF_EQUIPMENT* CMasterRuleCnf::NewEquipment()
{
    CNF_EQUIPMENT* pRecord = m_equipment.New();
    m_stGeneral.wEquipmentCount += 1;
    return pRecord;
}

CNF_EQUIPMENT_EXT* CMasterRuleCnf::NewEquipmentExt()
{
    return m_equipmentExt.New();
}

// An id already in the table returns without adding an entry or raising wMsgEntryCount.
void CMasterRuleCnf::AddMessageEntry(WORD wId, const CString& strName)
{
    for (INT_PTR i = 0; i < m_msgEntries.GetCount(); ++i) {
        if (m_msgEntries.GetAt(i)->byMsgId == wId)
            return;
    }
    CNF_MSG_ENTRY* pEntry = m_msgEntries.New();
    if (pEntry == nullptr)
        APP_THROW("Bad pointer");
    CnfMsgEntryDefaults(pEntry);
    m_stGeneral.wMsgEntryCount += 1;
    pEntry->byMsgId = static_cast<BYTE>(wId);
    CopyText(pEntry->szName, strName, sizeof pEntry->szName);
}

// Entries are appended in order and the new index is returned; a full table of ADMIO_ENTRIES
// throws with the device name.
UINT CMasterRuleCnf::NewAdmioEntry(const CString& strDevice, WORD wStation)
{
    const UINT nIndex = m_stAdmioTable.wCount;
    if (nIndex >= ADMIO_ENTRIES)
        APP_THROW("The I/O table holds %u devices: %s cannot be added", ADMIO_ENTRIES, strDevice);
    m_stAdmioTable.wCount = static_cast<WORD>(nIndex + 1);
    m_stAdmioTable.awStation[nIndex] = wStation;
    return nIndex;
}

// All three registrations run before the result is combined, so a failing one does not keep the
// others from registering; the result is TRUE only when all three succeed.
BOOL RegisterCnfRuleClasses()
{
    const BOOL bWriter = RegisterCnfWriterClasses();
    const BOOL bDevices = RegisterEipCnfRuleClass();
    return CAppDynamic::SetRegisterClassAtLoad(&CMasterRuleCnf::m_stRegisterClass) && bWriter && bDevices;
}
