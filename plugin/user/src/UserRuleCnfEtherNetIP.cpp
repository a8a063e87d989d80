/*
 * Turns each EtherNet/IP equipment node of a channel into the records of one CNFEIPEM
 * configuration file and into entries that the master rule keeps for the CNFEIPIO blocks. The
 * constructor names the file and looks up the library's FLEX_LIST. DeclareFiles must run once
 * before any WriteRecords call: it adds block 0 with the message record and resets the counters.
 * WriteRecords then runs per node. It creates the equipment and device records, writes local-slave
 * assemblies or a remote device entry, has the connection code append I/O connections, and fills
 * the explicit messaging and address records. The running image offsets, the connection number,
 * the local slave ID and the current node are shared member state across all nodes of the channel.
 */
#include "user/UserRuleCnfEtherNetIP.h"

#include "user/MasterRuleCnf.h"

#include "common/CnfBlock.h"
#include "common/CnfBlockFile.h"
#include "common/PluginGlobals.h"

#include "blockfile/AuBf.h"
#include "blockfile/CnfLib.h"
#include "platform/Format.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppResources.h"

#include <cstring>
#include <new>

IMPLEMENT_DYNCREATE(CUserRuleCnfEtherNetIP, CBaseRuleCnf)
CAppDynamic::ST_REGISTER_CLASS CUserRuleCnfEtherNetIP::m_stRegisterClass = {RUNTIME_CLASS(CUserRuleCnfEtherNetIP),
    &CUserRuleCnfEtherNetIP::_ResourcesInit, "Rule EtherNetIP Cnf"};

// Returns the hook set that SetHooks installs. WriteRecords calls its EDS load and release
// functions, when set, around the connection writing.
const ST_EIP_CNF_HOOKS& EipCnfHooks();

namespace {

// Source tag used in every exception and error line this file raises.
constexpr char kSourceName[] = "userrulecnfethernetip";
constexpr WORD kEipPort = 44818;
constexpr WORD kTransportKindEip = 6;
constexpr WORD kProtocolCodeEip = 39;
constexpr DWORD kMulticastBase = 0xEFC00100;
// The flag that shows a value as not known yet.

[[noreturn]] void ThrowBadPointer(int nLine)
{
    // Because this is [[noreturn]], callers can use the pointer right after their null check.
    throw CAppException(kSourceName, nLine, "Bad pointer");
}

template <class T>
T* NewZeroed(CCnfPtrArray<T>& array)
{
    // The allocation does not throw; a null result is turned into an APP_THROW. Every byte is then
    // zeroed, so T must be a plain record.
    T* p = new (std::nothrow) T;
    if (p == nullptr)
        APP_THROW("Bad pointer");
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    // The pointer is added to the array and also returned for the caller to fill.
    array.AddIfNotNull(p);
    return p;
}

// A new record of the array with the record library's defaults.
template <class T>
T* NewRecord(CCnfPtrArray<T>& array, void (*pfnDefaults)(T*))
{
    // Fields that the defaults function leaves alone stay zero.
    T* p = NewZeroed(array);
    pfnDefaults(p);
    return p;
}

CAppParamGroup* FirstChildGroup(CAppParamGroup* pNode, const CString& strPattern, BOOL& bFound)
{
    // Only the first child whose key matches the pattern is looked at.
    POSITION pos = pNode->GetStartPosition();
    CAppParam* pChild = pNode->GetNextPtr(strPattern, pos);
    // bFound tells "no such child" (FALSE) apart from "a child that is not a group" (TRUE with a
    // null result). WriteExplicitMessaging returns on the first case and throws on the second.
    bFound = pChild != nullptr;
    return pChild != nullptr ? pChild->GetGroup() : nullptr;
}

// The first four bytes of an address array, most significant first; FALSE when the key is missing.
BOOL ReadAddress(CAppParamGroup* pNode, const CString& strKey, DWORD& dwAddress)
{
    CAppParam* pParam = pNode->_GetAt(strKey);
    // A missing key or a non-array parameter gives FALSE and leaves dwAddress unchanged.
    auto* pArray = dynamic_cast<CAppParamArray*>(pParam);
    if (pArray == nullptr)
        return FALSE;
    BYTE aby[4] = {};
    const UINT nSize = static_cast<UINT>(pArray->GetSize());
    // Bytes beyond the array stay zero and bytes past the fourth are ignored. For example, a
    // two-byte array {10, 1} gives 0x0A010000.
    std::memcpy(aby, pArray->GetData(), std::min<UINT>(nSize, 4));
    dwAddress = (DWORD{aby[0]} << 24) | (DWORD{aby[1]} << 16) | (DWORD{aby[2]} << 8) | aby[3];
    return TRUE;
}

} // namespace

void CUserRuleCnfEtherNetIP::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleCnfEtherNetIP");
}

CUserRuleCnfEtherNetIP::CUserRuleCnfEtherNetIP()
{
    // m_pFlexList stays as initialised when there is no library root, and is null when FLEX_LIST
    // is missing or not a group. In both cases FindInFlexList does nothing.
    SetFileName("CNFEIPEM.100");
    if (CAppParamGroup* pLibrary = GetLibraryRoot(); pLibrary != nullptr) {
        CAppParam* pFlex = pLibrary->_GetAt("FLEX_LIST");
        m_pFlexList = pFlex != nullptr ? pFlex->GetGroup() : nullptr;
    }
}

CUserRuleCnfEtherNetIP::~CUserRuleCnfEtherNetIP() = default;

CMasterRuleCnf* CUserRuleCnfEtherNetIP::GetMaster() const
{
    // Every record writer reaches the master through here, so a root rule of any other class
    // throws at once.
    auto* pMaster = dynamic_cast<CMasterRuleCnf*>(m_pRootRule);
    if (pMaster == nullptr)
        ThrowBadPointer(__LINE__);
    return pMaster;
}

void CUserRuleCnfEtherNetIP::DeclareFiles()
{
    // The builder reads only the first CNFEIPEM file, and the equipment records
    // name only that one: a channel that needs a second one cannot be imaged.
    if (m_bDeclared)
        APP_THROW("The EtherNet/IP devices of this channel do not fit one %s file: "
                  "remove devices or connections",
            GetFileName());
    // The message entry is registered first. Then block 0, sized for one CNF_MSGEIP, receives
    // m_msgEip with its defaults already applied.
    GetMaster()->AddMessageEntry(CNF_MSG_ID_EIP, "MSGEIP");
    if (m_pCnfFile == nullptr)
        ThrowBadPointer(__LINE__);
    CCnfBlock* pBlock0 = m_pCnfFile->AddBlock(sizeof(CNF_MSGEIP));
    CnfMsgEipDefaults(&m_msgEip);
    pBlock0->AddRecord(&m_msgEip);
    // The device and host arrays are declared into the same file after block 0.
    m_devices.Declare(m_pCnfFile);
    m_hosts.Declare(m_pCnfFile);
    // Device count, connection numbers (from 1) and local slave IDs (from 1) restart for this
    // file.
    m_msgEip.wDeviceCount = 0;
    m_dwConnectionNumber = 1;
    m_wLocalSlaveId = 1;
    // Set last, so a second call throws before touching the file.
    m_bDeclared = TRUE;
}

WORD CUserRuleCnfEtherNetIP::AddAligned(WORD wOffset, WORD wSize)
{
    // The sum is taken in 32 bits and rounded up to the PLC alignment, then cut back to 16 bits.
    // For offset 10, size 3 and alignment 4: 13 % 4 is 1, so 3 is added, giving 16. An alignment
    // of 0 or 1 adds nothing.
    DWORD dwOffset = DWORD{wOffset} + wSize;
    const BYTE byAlign = GetPlcAlignment();
    if (byAlign > 1 && dwOffset % byAlign != 0)
        dwOffset += byAlign - dwOffset % byAlign;
    return static_cast<WORD>(dwOffset);
}

void CUserRuleCnfEtherNetIP::WriteRecords(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        ThrowBadPointer(__LINE__);
    DWORD dwState = 0;
    // An equipment state of 0 writes nothing at all, not even a device record.
    ReadCnfKey(dwState, pNode, "EQUIPMENT STATE", TRUE);
    if (dwState == 0)
        return;
    CMasterRuleCnf* pMaster = GetMaster();
    // The device record is created before the equipment record, so byDeviceIndex below can take
    // the last index of the device block.
    CNF_EIPEM_DEVICE* pDevice = m_devices.New();
    if (pDevice == nullptr)
        ThrowBadPointer(__LINE__);
    CNF_EQUIPMENT* pEquipment = pMaster->NewEquipment();
    if (pEquipment == nullptr)
        ThrowBadPointer(__LINE__);
    // Stored for FindInFlexList, DeviceName and the connection code, which read the current node
    // from the member.
    m_pNode = pNode;
    // A node whose key contains SLAVE_EIP is treated as the module's own local slave; every other
    // node is a remote device.
    const BOOL bLocalSlave = pNode->GetKey().Find("SLAVE_EIP") >= 0;
    WORD wInputTotal = 0;
    WORD wOutputTotal = 0;

    CnfEquipmentDefaults(pEquipment);
    // The first written device seeds the running image offsets from the master's data start. Later
    // devices continue from where the previous one ended.
    if (m_bFirstDevice) {
        m_bFirstDevice = FALSE;
        m_wInputOffset = static_cast<WORD>(pMaster->GetInputDataStart());
        m_wOutputOffset = static_cast<WORD>(pMaster->GetOutputDataStart());
    }
    pEquipment->byInUse = 1;
    ReadCnfKey(pEquipment->byStation, pNode, "KESTRANE NUMBER", TRUE);
    pEquipment->byDeviceIndex = static_cast<BYTE>(m_devices.GetBlock()->GetLastIndex());
    pEquipment->byReserved3 = 1;
    pEquipment->byMsgId = CNF_MSG_ID_EIP;
    pEquipment->byDeviceKind = bLocalSlave ? CNF_DEVICE_KIND_LOCAL_SLAVE : CNF_DEVICE_KIND_REMOTE;
    GetFileName(pEquipment->szDeviceFile);
    const BYTE byStation = pEquipment->byStation;

    CNF_ADMIO_TABLE* pTable = pMaster->GetAdmioTable();
    // The returned index addresses the format and size arrays of the ADMIO table for this node.
    const UINT nListIndex = pMaster->NewAdmioEntry(pNode->GetKey(), byStation);
    ReadCnfKey(pTable->awFormat[nListIndex], pNode, "FORMAT", TRUE);

    CNF_EIPIO_SUMMARY* pSummary = pMaster->GetEipIoSummary();
    if (!bLocalSlave)
        pSummary->wRemoteDeviceCount = static_cast<WORD>(pSummary->wRemoteDeviceCount + 1);
    if (bLocalSlave)
        WriteLocalSlave(pMaster, pNode, wInputTotal, wOutputTotal);

    // Every device gets a device-list record. Only remote devices fill kind, station and fixed
    // here, and only they add it to block 1 at the end.
    CNF_EIPIO_DEVICE* pDeviceList = NewRecord(m_arrDeviceList, CnfEipioDeviceDefaults);
    if (!bLocalSlave) {
        pDeviceList->wKind = 1;
        pDeviceList->wStation = byStation;
        pDeviceList->wFixed = 1;
    }
    const ST_EIP_CNF_HOOKS& hooks = EipCnfHooks();
    if (hooks.loadEquipmentEds)
        hooks.loadEquipmentEds(pNode);
    // Must run before the connection writers, because BuildConfigData reads m_bFlexListDevice for
    // the first configuration part.
    FindInFlexList();
    // The device's own connections come first, then those of its rack modules. All of them advance
    // the same input and output totals.
    WriteDeviceConnections(pNode, byStation, pDeviceList, wInputTotal, wOutputTotal);
    WriteRack(pNode, byStation, pDeviceList, wInputTotal, wOutputTotal);
    if (hooks.releaseEquipmentEds)
        hooks.releaseEquipmentEds(pNode, 2);

    // The sizes add this device's aligned totals to whatever the table entry already held.
    pTable->awInputSize[nListIndex] = static_cast<WORD>(pTable->awInputSize[nListIndex] + wInputTotal);
    pTable->awOutputSize[nListIndex] = static_cast<WORD>(pTable->awOutputSize[nListIndex] + wOutputTotal);
    m_msgEip.wDeviceCount = static_cast<WORD>(m_msgEip.wDeviceCount + 1);

    // Called with bNoItem FALSE, so the path record becomes this device block's item.
    WriteExplicitMessaging(pDevice, FALSE, pTable->awFormat[nListIndex], wInputTotal, wOutputTotal,
        static_cast<BYTE>(nListIndex), pNode);
    // The master's explicit messaging RPI times 1000 replaces both RPI fields. This includes the
    // O->T value that WriteExplicitMessaging read from EMESS_CIP_OT_RPI.
    const DWORD dwRpi = pMaster->GetExplicitMessagingRpi() * 1000;
    pDevice->dwOtRpi = dwRpi;
    pDevice->dwToRpi = dwRpi;

    WriteDeviceAddress(pMaster, pDevice, pNode, bLocalSlave);
    if (!bLocalSlave) {
        CCnfBlock* pBlock1 = pMaster->GetEipIoBlock1();
        if (pBlock1 == nullptr)
            ThrowBadPointer(__LINE__);
        pBlock1->AddRecord(pDeviceList);
    }
}

void CUserRuleCnfEtherNetIP::WriteLocalSlave(CMasterRuleCnf* pMaster, CAppParamGroup* pNode, WORD& wInputTotal,
    WORD& wOutputTotal)
{
    CNF_EIPIO_SUMMARY* pSummary = pMaster->GetEipIoSummary();
    // Marks the summary as having a local slave; the station is then read from the node's KESTRANE
    // NUMBER.
    pSummary->wLocalSlavePresent = 1;
    ReadCnfKey(pSummary->wLocalSlaveStation, pNode, "KESTRANE NUMBER", TRUE);

    CNF_EIPIO_LOCAL_SLAVE* pSlave = NewRecord(m_arrLocalSlaves, CnfEipioLocalSlaveDefaults);
    pSummary->wLocalSlaveCount = static_cast<WORD>(pSummary->wLocalSlaveCount + 1);
    pSlave->wStation = pSummary->wLocalSlaveStation;
    BYTE byFormatOutput = 2;
    BYTE byFormatInput = 0;
    ReadCnfKey(byFormatOutput, pNode, "FORMAT_OUTPUT", FALSE);
    ReadCnfKey(byFormatInput, pNode, "FORMAT_INPUT", FALSE);
    // Bit 0 is always set, the input format starts at bit 1 and the output format at bit 4. With
    // both format keys absent (input 0, output 2) this gives 1 | 0 | 0x20 = 0x21.
    pSlave->wFormats = static_cast<WORD>(1 | (WORD{byFormatInput} << 1) | (WORD{byFormatOutput} << 4));

    DWORD dwAddress = 0;
    DWORD dwMask = 0;
    const struct
    {
        const char* pszKey;
        DWORD* pdwValue;
    } addresses[] = {{"..\\TCPIP\\GEN_IPADDR", &dwAddress}, {"..\\TCPIP\\GEN_IPMASK", &dwMask}};
    for (const auto& a : addresses) {
        // Both the module address and the mask must be present. A missing one is written to the
        // output and aborts the file.
        if (!ReadAddress(pNode, a.pszKey, *a.pdwValue)) {
            WriteOutput(CheckedFormat("ERROR : %s key not found. File %s line %d\n", a.pszKey, kSourceName, __LINE__), 0);
            APP_THROW("Error during bloc-file creation");
        }
    }
    pSummary->dwMulticastBase = kMulticastBase + ((dwAddress & ~dwMask) & 0x3FF) * 32;

    // The node records the ID its assemblies carry. The ID then moves on by 2 per local slave.
    pNode->SetValue("LOCAL_SLAVE_ID", static_cast<long>(m_wLocalSlaveId));

    // Tables indexed by instance number. They collapse repeated instances into one block 3 entry
    // and list the entries in ascending order.
    WORD awInstances[EIP_INSTANCE_TABLE_SIZE] = {};
    BOOL abUsed[EIP_INSTANCE_TABLE_SIZE] = {};
    POSITION pos = pNode->GetStartPosition();
    while (CAppParam* pChild = pNode->GetNextPtr("ASSY*", pos)) {
        CAppParamGroup* pAssy = pChild->GetGroup();
        if (pAssy == nullptr)
            APP_THROW("Error Group Connection");
        CNF_EIPIO_ASSEMBLY* pRecord = NewRecord(m_arrAssemblies, CnfEipioAssemblyDefaults);
        pRecord->wLocalSlaveId = m_wLocalSlaveId;
        ReadCnfKey(pRecord->wInstance, pAssy, "LINK_IO_ASSY_INSTANCE", TRUE);
        ReadCnfKey(pRecord->wType, pAssy, "LINK_IO_ASSY_TYPE", TRUE);
        ReadCnfKey(pRecord->wSize, pAssy, "LINK_IO_ASSY_SIZE", TRUE);
        // The instance must be below the table size before it indexes the tables.
        const WORD wInstance = pRecord->wInstance;
        // The table has 256 entries; a larger instance cannot be listed in block 3.
        if (wInstance >= EIP_INSTANCE_TABLE_SIZE)
            APP_THROW("Error cnf file on key :%s\\LINK_IO_ASSY_INSTANCE: instance %u above 255", pChild->GetKey(),
                static_cast<unsigned>(wInstance));
        const WORD wSize = pRecord->wSize;
        // Configuration and input assemblies both take input image space; output assemblies take
        // output space. In each case the record keeps the offset from before the advance, and all
        // three get the current connection number.
        switch (pRecord->wType) {
        case CNF_ASSEMBLY_CONFIG:
        case CNF_ASSEMBLY_INPUT:
            pRecord->wImageOffset = m_wInputOffset;
            m_wInputOffset = AddAligned(m_wInputOffset, wSize);
            wInputTotal = AddAligned(wInputTotal, wSize);
            if (pRecord->wType == CNF_ASSEMBLY_CONFIG)
                pSlave->wConfigInstance = wInstance;
            else
                pSlave->wInputInstance = wInstance;
            pRecord->wConnectionNumber = static_cast<WORD>(m_dwConnectionNumber);
            break;
        case CNF_ASSEMBLY_OUTPUT:
            pRecord->wImageOffset = m_wOutputOffset;
            m_wOutputOffset = AddAligned(m_wOutputOffset, wSize);
            wOutputTotal = AddAligned(wOutputTotal, wSize);
            pSlave->wOutputInstance = wInstance;
            pRecord->wConnectionNumber = static_cast<WORD>(m_dwConnectionNumber);
            break;
        // CNF_ASSEMBLY_OTHER takes no image space and has connection number 0. Any other type
        // keeps its default offset and connection number.
        case CNF_ASSEMBLY_OTHER:
            pRecord->wConnectionNumber = 0;
            break;
        default:
            break;
        }
        pRecord->wReserved = 0;
        CCnfBlock* pBlock4 = pMaster->GetEipIoBlock4();
        if (pBlock4 == nullptr)
            ThrowBadPointer(__LINE__);
        pBlock4->AddRecord(pRecord);
        pSummary->wAssemblyCount = static_cast<WORD>(pSummary->wAssemblyCount + 1);
        awInstances[wInstance] = wInstance;
        // Instance 0 is never marked used, so it never reaches block 3.
        abUsed[wInstance] = wInstance != 0;
    }
    m_wLocalSlaveId = static_cast<WORD>(m_wLocalSlaveId + 2);
    CCnfBlock* pBlock6 = pMaster->GetEipIoBlock6();
    CCnfBlock* pBlock3 = pMaster->GetEipIoBlock3();
    if (pBlock6 == nullptr || pBlock3 == nullptr)
        ThrowBadPointer(__LINE__);
    pBlock6->AddRecord(pSlave);
    // One block 3 record for each distinct nonzero instance, in ascending order.
    for (UINT i = 0; i < EIP_INSTANCE_TABLE_SIZE; ++i) {
        if (!abUsed[i])
            continue;
        CNF_EIPIO_INSTANCE* pInstance = NewRecord(m_arrInstances, CnfEipioInstanceDefaults);
        pInstance->wInstance = awInstances[i];
        pSummary->wInstanceCount = static_cast<WORD>(pSummary->wInstanceCount + 1);
        pBlock3->AddRecord(pInstance);
    }
    CAppParam* pConnId = pNode->_GetAt("GEN_CONN_ID");
    if (pConnId != nullptr) {
        // GEN_CONN_ID shows the connection number minus one, and 0 stays 0.
        pConnId->SetValue(static_cast<long>(m_dwConnectionNumber == 0 ? 0 : m_dwConnectionNumber - 1));
        pConnId->ModifyFlags(FLAG_UNKNOWN_VALUE, 0);
    }
    // A local slave uses one connection number, shared by all of its assemblies.
    m_dwConnectionNumber += 1;
}

void CUserRuleCnfEtherNetIP::WriteDeviceAddress(CMasterRuleCnf* pMaster, CNF_EIPEM_DEVICE* pRecord,
    CAppParamGroup* pNode, BOOL bLocalSlave)
{
    // A local slave takes the module's address from the TCPIP group; a remote device takes its own
    // NET_IPADDR.
    ReadCnfKey(pRecord->abyIpAddr, pNode, bLocalSlave ? "..\\TCPIP\\GEN_IPADDR" : "NET_IPADDR", TRUE);
    DWORD dwProtocol = 0;
    ReadCnfKey(dwProtocol, pNode, "NET_PROTOCOL", TRUE);
    // Byte 2 of the kind-specific data is 1 for any nonzero NET_PROTOCOL.
    pRecord->abyKindSpecific[2] = dwProtocol != 0 ? 1 : 0;
    // The transport defaults are applied before the port is set, so the port below is the value
    // kept.
    CnfTransportDefaults(pRecord, kTransportKindEip, kProtocolCodeEip);
    pRecord->wPort = kEipPort;
    ReadCnfKey(pRecord->byMaxRequests, pNode, "MES_MAX_REQUEST", TRUE);
    if (bLocalSlave) {
        BYTE byMode = 0;
        ReadCnfKey(byMode, pNode, "..\\TCPIP\\ADDR_MODE", TRUE);
        // The module's ADDR_MODE 1 maps to 4, 2 maps to 3, and any other mode maps to 0.
        pRecord->byAddrMode = byMode == 1 ? 4 : byMode == 2 ? 3 : 0;
        return;
    }
    // Host records exist only for remote devices.
    CNF_EIPEM_HOST* pHost = m_hosts.New();
    if (pHost == nullptr)
        ThrowBadPointer(__LINE__);
    ReadCnfKey(pHost->szHost, pNode, "NET_HOST", TRUE);
    ReadCnfKey(pRecord->byAddrMode, pNode, "NET_DHCP_TYPE", TRUE);
    DWORD dwDhcpOff = 0;
    ReadCnfKey(dwDhcpOff, pNode, "..\\TCPIP\\DISABLE_DHCP_SERVER", FALSE);
    // A nonzero DISABLE_DHCP_SERVER, read as optional, turns off every DHCP entry.
    if (dwDhcpOff != 0)
        return;
    DWORD dwEnable = 0;
    ReadCnfKey(dwEnable, pNode, "NET_ENABLE_DHCP", TRUE);
    // Only NET_ENABLE_DHCP equal to 1 adds an equipment extension record.
    if (dwEnable == 1)
        WriteDhcpEntry(pMaster, pNode);
}

void CUserRuleCnfEtherNetIP::WriteDhcpEntry(CMasterRuleCnf* pMaster, CAppParamGroup* pNode)
{
    CNF_EQUIPMENT_EXT* pExt = pMaster->NewEquipmentExt();
    if (pExt == nullptr)
        ThrowBadPointer(__LINE__);
    // Zeroed first, so the gateway, mask and client ID keep zeros wherever the keys leave them
    // unset.
    std::memset(static_cast<void*>(pExt), 0, sizeof *pExt);
    ReadCnfKey(pExt->abyIpAddr, pNode, "NET_IPADDR", TRUE);
    ReadCnfKey(pExt->abyMask, pNode, "..\\TCPIP\\GEN_IPMASK", TRUE);
    ReadCnfKey(pExt->abyGateway, pNode, "..\\TCPIP\\GEN_IPGATEWAY", TRUE);
    DWORD dwType = 0;
    ReadCnfKey(dwType, pNode, "NET_DHCP_TYPE", FALSE);
    if (dwType == 0) {
        BYTE abyMac[6] = {};
        // Identified by its MAC address, the device must have one.
        ReadCnfKey(abyMac, pNode, "NET_MAC_ADDRESS", TRUE);
        // With NET_DHCP_TYPE 0 or absent, the six MAC bytes are the client ID and the ID kind is
        // 0.
        std::memcpy(pExt->abyClientId, abyMac, sizeof abyMac);
        pExt->dwIdKind = 0;
    } else {
        CString strHost;
        if (pNode->_GetAt("NET_HOST") != nullptr)
            pNode->GetValue("NET_HOST", strHost);
        // Otherwise the host name is copied up to the size of the client ID, with no terminator
        // when it fills the field. A missing NET_HOST leaves the client ID zero. The ID kind is 2.
        const UINT nCopy = std::min<UINT>(static_cast<UINT>(strHost.GetLength()), sizeof pExt->abyClientId);
        std::memcpy(pExt->abyClientId, strHost.GetString(), nCopy);
        pExt->dwIdKind = 2;
    }
}

void CUserRuleCnfEtherNetIP::FindInFlexList()
{
    if (m_pFlexList == nullptr || m_pNode == nullptr)
        return;
    // The flag is reset only when both the list and the current node exist. When either is
    // missing, the flag keeps its earlier value.
    m_bFlexListDevice = FALSE;
    CString strFile;
    if (m_pNode->_GetAt("INF_FILE_NAME") == nullptr || !m_pNode->GetValue("INF_FILE_NAME", strFile))
        return;
    // A device matches when the first 12 characters of its INF_FILE_NAME appear anywhere in an
    // entry's key.
    const CString strId = strFile.Left(12);
    POSITION pos = m_pFlexList->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pEntry = m_pFlexList->GetNextPtr(pos);
        if (pEntry != nullptr && pEntry->GetKey().Find(strId) >= 0) {
            m_bFlexListDevice = TRUE;
            return;
        }
    }
}

BYTE CUserRuleCnfEtherNetIP::GetPriorityTimeTick(DWORD dwTimeoutMs, BYTE byPriority)
{
    BYTE byExponent = 0;
    DWORD dwMultiplier = 1;
    DWORD dwLimit = 255;
    // The limit doubles from 255 until the time-out fits. For 1000 ms, 255 becomes 510 (exponent
    // 1) and then 1020 (exponent 2), so the multiplier is 4. Priority 1 then returns 1 × 16 + 2 =
    // 18.
    while (dwTimeoutMs > dwLimit) {
        // Past exponent 15 (a limit of 255 × 32768) the result is 0, and the stored multiplier and
        // exponent keep their earlier values.
        if (byExponent == 15)
            return 0;
        dwLimit *= 2;
        byExponent += 1;
        dwMultiplier *= 2;
    }
    // Kept for GetTimeoutTicks, which divides by the multiplier of the last successful call.
    m_wTickMultiplier = static_cast<WORD>(dwMultiplier);
    m_byTickExponent = byExponent;
    return static_cast<BYTE>(byPriority * 16 + byExponent);
}

DWORD CUserRuleCnfEtherNetIP::GetTimeoutTicks(DWORD dwTimeoutMs)
{
    if (m_wTickMultiplier == 0)
        GetPriorityTimeTick(dwTimeoutMs, 0);
    if (m_wTickMultiplier == 0)
        return 0;
    // Because the time-out is at most 255 × multiplier, the quotient fits a byte. For 1000 ms with
    // multiplier 4 it is 250.
    return dwTimeoutMs / m_wTickMultiplier;
}

void CUserRuleCnfEtherNetIP::WriteExplicitMessaging(CNF_EIPEM_DEVICE* pRecord, BOOL bNoItem, WORD wFormat,
    WORD wInputTotal, WORD wOutputTotal, BYTE byListIndex, CAppParamGroup* pNode)
{
    if (pRecord == nullptr || pNode == nullptr)
        ThrowBadPointer(__LINE__);
    // Defaults come first, so a device without an EMESS_* group still gets a default record with
    // its data offsets.
    CnfEipemDeviceDefaults(pRecord);
    // The running offsets already include this device's totals, so subtracting them gives where
    // its data starts.
    pRecord->wInputOffset = static_cast<WORD>(m_wInputOffset - wInputTotal);
    pRecord->wOutputOffset = static_cast<WORD>(m_wOutputOffset - wOutputTotal);
    BOOL bFound = FALSE;
    CAppParamGroup* pGroup = FirstChildGroup(pNode, "EMESS_*", bFound);
    if (!bFound)
        return;
    if (pGroup == nullptr)
        ThrowBadPointer(__LINE__);
    pRecord->wInputSize = wInputTotal;
    pRecord->wOutputSize = wOutputTotal;
    ReadCnfKey(pRecord->wOption, pGroup, "EMESS_EPIC_OPTION", TRUE);
    ReadCnfKey(pRecord->dwSpHandle, pGroup, "EMESS_EPIC_SPHANDLE", TRUE);
    ReadCnfKey(pRecord->wSpTimeout, pGroup, "EMESS_EPIC_SPTIMEOUT", TRUE);
    ReadCnfKey(pRecord->dwSbUnsolHandle, pGroup, "EMESS_EPIC_SBUNSOLHANDLE", TRUE);
    ReadCnfKey(pRecord->wSbUnsolTimeout, pGroup, "EMESS_EPIC_SBUNSOLTIMEOUT", TRUE);
    DWORD dwTimeout = 0;
    BYTE byPriority = 0;
    ReadCnfKey(dwTimeout, pGroup, "EMESS_CIP_ACTUAL_TIME_OUT", TRUE);
    // Each device gets the time-out check before its tick values are computed.
    ReadCnfKey(byPriority, pGroup, "EMESS_CIP_PRIORITY_CONN", TRUE);
    // No tick holds a longer time-out; a tick left from an earlier device would give wrong ticks.
    if (dwTimeout > MAX_TIMEOUT_MS)
        APP_THROW("Error cnf file on key :EMESS_CIP_ACTUAL_TIME_OUT: %lu ms is above %lu ms",
            static_cast<unsigned long>(dwTimeout), static_cast<unsigned long>(MAX_TIMEOUT_MS));
    // The tick exponent is computed first. GetTimeoutTicks then divides by the multiplier that
    // this call stored.
    pRecord->byPriorityTimeTick = GetPriorityTimeTick(dwTimeout, byPriority);
    pRecord->byTimeoutTicks = static_cast<BYTE>(GetTimeoutTicks(dwTimeout));
    pRecord->byReserved114 = 0;
    ReadCnfKey(pRecord->wVendorId, pGroup, "EMESS_CIP_VENDOR_ID", TRUE);
    ReadCnfKey(pRecord->dwOrigSerial, pGroup, "EMESS_CIP_ORIG_SERIAL_NUMB", TRUE);
    ReadCnfKey(pRecord->wMaxMsgSize, pGroup, "EMESS_MAX_SIZE", TRUE);
    DWORD dwRpi = 0;
    ReadCnfKey(dwRpi, pGroup, "EMESS_CIP_OT_RPI", TRUE);
    pRecord->dwOtRpi = dwRpi * 1000;
    BYTE byRedundant = 0;
    BYTE byType = 0;
    BYTE byNetPriority = 0;
    BYTE byFixed = 0;
    ReadCnfKey(byRedundant, pGroup, "EMESS_CIP_OT_NET_REDUNDANT_OWNER", TRUE);
    ReadCnfKey(byType, pGroup, "EMESS_CIP_OT_NET_CNXN_TYPE", TRUE);
    ReadCnfKey(byNetPriority, pGroup, "EMESS_CIP_OT_NET_PRIORITY", TRUE);
    ReadCnfKey(byFixed, pGroup, "EMESS_CIP_OT_NET_FIXED", TRUE);
    ReadCnfKey(pRecord->dwOtConnId, pGroup, "EMESS_CIP_OT_NET_CONN_ID", TRUE);
    // Redundant owner is bit 15, connection type bits 13-14, priority bits 10-11, fixed bit 9, and
    // the low 9 bits of the maximum message size fill bits 0-8. Fixed 1 with size 504 and the rest
    // 0 gives 0x200 + 0x1F8 = 0x3F8. Both directions get the same value.
    const WORD wParams = static_cast<WORD>(byRedundant * 32768 + byType * 8192 + byNetPriority * 1024 +
                                           byFixed * 512 + (pRecord->wMaxMsgSize & 0x1FF));
    pRecord->wOtNetParams = wParams;
    pRecord->wToNetParams = wParams;
    ReadCnfKey(pRecord->byTransportClass, pGroup, "EMESS_CIP_TRANS_CLASS", TRUE);

    // The path record is zeroed, and its length is the count that the path read returns.
    CNF_EIPEM_PATH* pPath = NewZeroed(m_arrPathItems);
    const UINT nPath = ReadCnfKey(pPath->abyPath, pGroup, "EMESS_CIP_PATH_PTR", TRUE);
    pPath->wLength = static_cast<WORD>(nPath);
    ReadCnfKey(pRecord->wDataFormat, pGroup, "EMESS_FORMAT", TRUE);
    ReadCnfKey(pRecord->szEquipName, pGroup, "EMESS_EQUIP_NAME", TRUE);
    pRecord->wInputSize = static_cast<WORD>(m_wInputOffset - pRecord->wInputOffset);
    pRecord->wOutputSize = static_cast<WORD>(m_wOutputOffset - pRecord->wOutputOffset);
    // The ADMIO format passed in replaces the EMESS_FORMAT value read above.
    pRecord->wDataFormat = wFormat;
    pRecord->byDeviceListIndex = byListIndex;
    if (!bNoItem) {
        CCnfBlock* pBlock = m_devices.GetBlock();
        // The block item is 2 bytes more than the path length. The path record is kept in
        // m_arrPathItems whether or not it becomes an item.
        pBlock->SetItem(pPath);
        pBlock->SetItemSize(pPath->wLength + 2U);
    }
}

BOOL RegisterEipCnfRuleClass()
{
    // Hands the static registration record to the dynamic class table at load.
    return CAppDynamic::SetRegisterClassAtLoad(&CUserRuleCnfEtherNetIP::m_stRegisterClass);
}
