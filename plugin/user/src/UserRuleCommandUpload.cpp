/*
 * Scans the Ethernet network during an upload and turns each answering station into configuration
 * entries. OnUpload drives ScanNetwork, which starts driver detection and polls station records
 * until no record arrives within a time-out. It drops the module's own address, reads each new
 * station's MAC and host name, and holds the device. GetModuleEquipment then resolves its EDS
 * identity and modules, and BuildNetworkTree clones templates into equipment, chassis and module
 * entries. m_mapDevices, keyed by dotted address, owns the records of one scan. Clock, sleep and
 * station polling go through swappable seams, and a value rule labels an equipment entry with its
 * name and address.
 */
#include "user/UserRuleCommandUpload.h"

#include "user/DriverAccess.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "user/OnlineEdsDevice.h"
#include "user/OnlineResource.h"
#include "edscore/ToolEIP.h"

#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

IMPLEMENT_DYNCREATE(CUserRuleCommandUpload, CBaseRuleCommandUpload)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandUpload, "Rule Command Upload")
IMPLEMENT_DYNCREATE(CUserRuleNameNetEquipment, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNameNetEquipment, "Rule Net Node Name")

void CUserRuleCommandUpload::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleCommandUpload"); }
void CUserRuleNameNetEquipment::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleNameNetEquipment"); }

namespace {

// One process-wide set of replaceable functions. Each empty member falls back to the real clock,
// sleep or driver call in the helpers below.
ST_SCAN_SEAMS& Seams()
{
    static ST_SCAN_SEAMS s_seams;
    return s_seams;
}

// Milliseconds truncated to DWORD. Callers subtract two ticks as unsigned values, so a wrap
// between them still yields the true difference.
DWORD Tick()
{
    if (Seams().tick)
        return Seams().tick();
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(DWORD dwMs)
{
    if (Seams().sleep)
        Seams().sleep(dwMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMs));
}

BOOL GetStation(WORD* pwLength, ST_NETWORK_STATION* pStation, DWORD* pdwStatus)
{
    if (Seams().getStation)
        return Seams().getStation(pwLength, pStation, pdwStatus);
    return GetDriverAccess().NetWorkGetStation(pwLength, pStation, pdwStatus);
}

[[noreturn]] void BadPointer(int nLine)
{
    throw CAppException("UserRuleCommandUpload", nLine, "Bad pointer");
}

void WriteException(const char* pszFunction)
{
    WriteOutput(CheckedFormat(LoadResourceString(IDS_SCAN_EXCEPTION), pszFunction), 0);
}

CString AddressText(const BYTE* pby)
{
    return CheckedFormat("%d.%d.%d.%d", pby[0], pby[1], pby[2], pby[3]);
}

// The product name of a station record: a counted name, bounded by its field.
CString ProductName(const ST_NETWORK_STATION& station)
{
    const char* psz = station.szProductName;
    return CString(std::string(psz, strnlen(psz, sizeof station.szProductName)).c_str());
}

// A clone of the root's template, shown (flag 1 cleared); null when missing.
CAppParamGroup* CloneTemplate(CAppParamGroup* pRoot, const char* pszKey)
{
    CAppParam* pTemplate = pRoot->_GetAt(pszKey);
    if (pTemplate == nullptr || pTemplate->GetGroup() == nullptr)
        return nullptr;
    CAppParam* pCopy = CopyParamTree(pTemplate);
    if (pCopy == nullptr)
        return nullptr;
    // A copy that is not a group is deleted here. Callers therefore get either a group they own
    // until SetAt takes it, or null.
    if (pCopy->GetGroup() == nullptr) {
        delete pCopy;
        return nullptr;
    }
    pCopy->ModifyFlags(1, 0);
    return pCopy->GetGroup();
}

// The key must exist, because the result of _GetAt is used directly. Callers test for it before
// calling.
void SetData(CAppParamGroup* pGroup, const char* pszKey, const BYTE* pby, int n)
{
    CByteArray arr;
    arr.SetSize(n);
    std::memcpy(arr.GetData(), pby, static_cast<size_t>(n));
    pGroup->_GetAt(pszKey)->SetData(arr);
}

} // namespace

// Returns FALSE and writes nothing when the group or the key is missing.
BOOL SetParamText(CAppParamGroup* pGroup, const CString& strKey, const CString& strText)
{
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(strKey) : nullptr;
    if (pParam == nullptr)
        return FALSE;
    pParam->SetValue(strText);
    return TRUE;
}

// Returns the seams that were active before, so passing the result back restores them.
ST_SCAN_SEAMS CUserRuleCommandUpload::SetScanSeams(ST_SCAN_SEAMS seams)
{
    std::swap(Seams(), seams);
    return seams;
}

CUserRuleCommandUpload::CUserRuleCommandUpload() = default;

CUserRuleCommandUpload::~CUserRuleCommandUpload() = default;

BOOL CUserRuleCommandUpload::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        BadPointer(__LINE__);
    // Outside execute mode 1 this only reports whether the driver is online, and the base upload
    // does not run.
    if (IsExecuteMode() != 1)
        return GetDriverAccess().IsOnline();
    return CBaseRuleCommandUpload::Execute(pLink);
}

void CUserRuleCommandUpload::SetStatus(const CString& strText)
{
    m_strStatus = strText;
    GetProgressDialog()->SetStatus(strText);
}

// A cancel also deletes every detected record. Callers return at once after TRUE, so they never
// touch a pointer into the map.
BOOL CUserRuleCommandUpload::Cancelled()
{
    if (!GetProgressDialog()->CheckCancelButton())
        return FALSE;
    m_mapDevices.RemoveAll(TRUE);
    return TRUE;
}

void CUserRuleCommandUpload::OnUpload()
{
    SetStatus(LoadResourceString(IDS_SCAN_DETECTING));
    // Exceptions from the scan are swallowed so the progress dialog is destroyed on every path.
    try {
        ScanNetwork();
    } catch (...) {
    }
    GetProgressDialog()->DestroyWindow();
}

BOOL CUserRuleCommandUpload::IsStationAccepted(const BYTE* pbyAddress) const
{
    // Refuses host byte 0 or 255, such as x.x.x.0 or x.x.x.255, and the module's own address.
    // ScanNetwork must fill m_abyModuleIp first.
    if (pbyAddress[3] == 0 || pbyAddress[3] == 255)
        return FALSE;
    return std::memcmp(pbyAddress, m_abyModuleIp, 4) != 0;
}

void CUserRuleCommandUpload::ScanNetwork()
{
    try {
        CBaseLnkConfig* pNetwork = GetNetConfigLink();
        if (CAppResources* pResources = pNetwork != nullptr ? pNetwork->GetResources() : nullptr) {
            pResources->AddIcon("Chassis", "", 13228, FALSE);
            pResources->AddIcon("EDSModule", "", 13229, FALSE);
            pResources->AddIcon("EDSGeneric", "", 285, FALSE);
        }
        // Without the module's own address its answer could not be told from the others: no scan.
        CAppParamGroup* pConfig = GetConfigRoot();
        CAppParam* pAddress = pConfig != nullptr ? pConfig->_GetAt("TCPIP\\GEN_IPADDR") : nullptr;
        CByteArray arrAddress;
        if (pAddress != nullptr && pAddress->GetGroup() == nullptr)
            pAddress->GetData(arrAddress);
        if (arrAddress.GetSize() != 4) {
            WriteOutput(LoadResourceString(IDS_SCAN_NO_MODULE_ADDRESS), 0);
            return;
        }
        std::memcpy(m_abyModuleIp, arrAddress.GetData(), 4);
        // Drops records left over from an earlier scan before detection starts.
        m_mapDevices.RemoveAll(TRUE);

        CDriverAccess& driver = GetDriverAccess();
        if (!driver.NetWorkStartDetection() || Cancelled())
            return;
        CAppDlgProgress* pProgress = GetProgressDialog();
        pProgress->SetRange(0, 100);
        pProgress->SetPos(0);
        DWORD dwStart = Tick();
        DWORD dwElapsed = 0;
        // Defaults to 20000 ms, and the resource constant replaces it only when it can be read.
        DWORD dwTimeout = 20000;
        CAppResources* pResources = pNetwork != nullptr ? pNetwork->GetResources() : nullptr;
        if (pResources == nullptr || !ReadUnsigned(pResources, "SYS_CONST\\MAX_TIME_NETWORK_DETECTION", dwTimeout))
            dwTimeout = 20000;
        m_nStations = 0;
        // dwElapsed measures silence since the last station record, not the total scan time.
        while (dwElapsed < dwTimeout) {
            // A time-out below 100 ms would divide by zero.
            pProgress->SetPos(static_cast<int>(std::min<DWORD>(dwElapsed / std::max<DWORD>(dwTimeout / 100, 1), 100)));
            ST_NETWORK_STATION station{};
            WORD wLength = sizeof station;
            DWORD dwStatus = 0;
            // The return value is not used. A nonzero dwStatus means no record is ready, so the
            // loop waits 10 ms and polls again.
            GetStation(&wLength, &station, &dwStatus);
            if (Cancelled())
                return;
            if (dwStatus != 0) {
                Sleep(10);
                dwElapsed = Tick() - dwStart;
                continue;
            }
            // Every station record starts the silence again, a refused one too.
            dwStart = Tick();
            dwElapsed = 0;
            BYTE abyAddress[4];
            // The address bytes are taken in the memory order of dwAdrIP.
            std::memcpy(abyAddress, &station.dwAdrIP, 4);
            if (!IsStationAccepted(abyAddress))
                continue;
            auto pDevice = std::make_unique<ST_DETECTED_DEVICE>();
            pDevice->station = station;
            CString strAddress = AddressText(abyAddress);
            const DWORD dwDriverAddress = DriverAddress(abyAddress);

            ST_DIAG_ETHERNET_LINK link{};
            WORD wLinkLength = sizeof link;
            // The MAC and host name are optional and stay zeroed when a diagnostic call fails. The
            // host name is copied only when its length fits the field.
            if (EIP_DiagGetClassEthernetLink(dwDriverAddress, &link, &wLinkLength, &dwStatus) == 1 && dwStatus == 0)
                std::memcpy(pDevice->abyMacAddress, link.abyPhysicalAddress, 6);
            ST_DIAG_TCP_IP tcpip{};
            WORD wTcpLength = sizeof tcpip;
            if (EIP_DiagGetClassTcpIp(dwDriverAddress, &tcpip, &wTcpLength, &dwStatus) == 1 && dwStatus == 0 &&
                tcpip.wHostNameLength <= sizeof tcpip.szHostName) {
                pDevice->wHostNameLength = tcpip.wHostNameLength;
                std::memcpy(pDevice->szHostName, tcpip.szHostName, tcpip.wHostNameLength);
            }
            WriteOutput(CheckedFormat(LoadResourceString(IDS_SCAN_DEVICE_DETECTED), strAddress), 2);
            CString strKey = strAddress;
            // For a repeated address the record is discarded, and the unique_ptr frees it at
            // continue.
            if (m_mapDevices.Find(strKey) != nullptr) {
                WriteOutput(CheckedFormat(LoadResourceString(IDS_SCAN_DUPLICATE), strAddress), 0);
                continue;
            }
            ST_DETECTED_DEVICE* pRecord = pDevice.get();
            // If Add fails, the unique_ptr still owns the record and frees it.
            if (m_mapDevices.Add(strAddress, pRecord) == nullptr)
                continue;
            pDevice.release(); // the map owns it now
            if (Cancelled())
                return;
            // This writes the device id into the record. A station that cannot be held stays in
            // the map but is neither built nor counted.
            if (!driver.DynDeviceHold(&pRecord->byDeviceId, abyAddress, &dwStatus)) {
                WriteOutput(CheckedFormat(LoadResourceString(IDS_SCAN_HOLD_FAILED), abyAddress[0], abyAddress[1],
                                          abyAddress[2], abyAddress[3]),
                            0);
                continue;
            }
            // The tree is built only for the result 0. The result 52 comes from an exception.
            if (GetModuleEquipment(pRecord) == 0) {
                BuildNetworkTree(pRecord);
                pNetwork->OnUserActive();
            }
            ++m_nStations;
            SetStatus(CheckedFormat(LoadResourceString(IDS_SCAN_STATIONS), static_cast<int>(m_nStations)));
            // The hold is released after each station, with a 100 ms pause before the next poll.
            driver.DynDeviceFree(pRecord->byDeviceId);
            Sleep(100);
        }
    } catch (...) {
        WriteException("ScanNetwork");
    }
    // Reached after the time-out or a caught exception. The returns inside the try skip this line.
    m_mapDevices.RemoveAll(TRUE);
}

// Builds an identity from the station record and looks it up in the catalog. A missing EDS file is
// only logged and still returns 0, so the tree is built with an empty file name. Modules are
// queried only when the found file lies in the EDS library path.
DWORD CUserRuleCommandUpload::GetModuleEquipment(ST_DETECTED_DEVICE* pDevice)
{
    try {
        const ST_NETWORK_STATION& st = pDevice->station;
        pDevice->pDevice = std::make_unique<CEDSIdentity>(st);
        CEDSIdentity& identity = *pDevice->pDevice;
        identity.FindInCatalog(GetLibraryCatalog(), 2);
        if (identity.GetFoundFileName().empty()) {
            WriteOutput(CheckedFormat(LoadResourceString(IDS_SCAN_EDS_NOT_FOUND), ProductName(st), st.byMajorRevision,
                                      st.byMinorRevision),
                        0);
            return 0;
        }
        if (identity.IsFileInLibrary(GetEdsServices().strEdsLibraryPath.GetString())) {
            COnlineEdsDevice engine;
            engine.SetDeviceId(pDevice->byDeviceId);
            DWORD dwStatus = 0;
            engine.QueryModules(identity, pDevice, &dwStatus);
        }
        return 0;
    } catch (...) {
        WriteException("GetModuleEquipment");
        return 52;
    }
}

// Adds an equipment entry from NET_TEMP with file name, product name, address, host and MAC. When
// a manufacturer key exists and slots were reported, it also adds a chassis entry referring to the
// equipment and one module entry per slot referring to the chassis.
void CUserRuleCommandUpload::BuildNetworkTree(ST_DETECTED_DEVICE* pDevice)
{
    try {
        CBaseLnkConfig* pNetwork = GetNetConfigLink();
        CAppParamGroup* pRoot = pNetwork != nullptr ? pNetwork->GetConfigRoot() : nullptr;
        CAppParamGroup* pEquip = pRoot != nullptr ? CloneTemplate(pRoot, "NET_TEMP") : nullptr;
        if (pEquip != nullptr) {
            const CString strFile = pDevice->pDevice != nullptr
                                        ? CString(pDevice->pDevice->GetFoundFileName().c_str())
                                        : LoadResourceString(IDS_ONLINE_NO_DEVICE);
            SetParamText(pEquip, "INF_FILE_NAME", strFile);
            // SetAt takes ownership, and the group it returns is the one used from here on.
            pEquip = pRoot->SetAt("NET_EQUIP", pEquip, CAppParamGroup::EN_ADD_AUTO_INDEX);
            pEquip->SetName(ProductName(pDevice->station));
            BYTE abyAddress[4];
            std::memcpy(abyAddress, &pDevice->station.dwAdrIP, 4);
            if (pEquip->_GetAt("NET_IPADDR") != nullptr) {
                SetData(pEquip, "NET_IPADDR", abyAddress, 4);
                if (pDevice->wHostNameLength != 0)
                    SetParamText(pEquip, "NET_HOST",
                                 CString(std::string(pDevice->szHostName, pDevice->wHostNameLength).c_str()));
                if (pEquip->_GetAt("NET_MAC_ADDRESS") != nullptr)
                    SetData(pEquip, "NET_MAC_ADDRESS", pDevice->abyMacAddress, 6);
                if (pEquip->_GetAt("NET_MANUFACTURER") != nullptr && pDevice->wSlotCount != 0) {
                    CAppParamGroup* pChassis = CloneTemplate(pRoot, "NET_CHASSIS_TEMP");
                    std::unique_ptr<CAppParamGroup> pModuleTemplate(CloneTemplate(pRoot, "NET_MODULE_TEMP"));
                    // The chassis is kept only if a module template exists too. pModuleTemplate
                    // serves just as this check and frees itself.
                    if (pChassis != nullptr && pModuleTemplate == nullptr) {
                        delete pChassis;
                        pChassis = nullptr;
                    }
                    if (pChassis != nullptr) {
                        const CEDSIdentity chassis = pDevice->pChassis != nullptr ? *pDevice->pChassis : CEDSIdentity();
                        SetParamText(pChassis, "INF_FILE_NAME", chassis.GetFoundFileName().c_str());
                        pChassis = pRoot->SetAt("NET_CHASSIS", pChassis, CAppParamGroup::EN_ADD_AUTO_INDEX);
                        pChassis->SetName(chassis.GetProductName().c_str());
                        pChassis->SetRef(pEquip->GetKey());
                        for (WORD wSlot = 0; wSlot < pDevice->wSlotCount; ++wSlot) {
                            CAppParamGroup* pModule = CloneTemplate(pRoot, "NET_MODULE_TEMP");
                            if (pModule == nullptr)
                                break;
                            const bool bKnown = wSlot < pDevice->vecModules.size();
                            // Slots past the queried module list get an empty identity, so each
                            // slot still gets an entry.
                            const CEDSIdentity module = bKnown ? pDevice->vecModules[wSlot] : CEDSIdentity();
                            SetParamText(pModule, "INF_FILE_NAME", module.GetFoundFileName().c_str());
                            pModule = pRoot->SetAt("NET_MODULE", pModule, CAppParamGroup::EN_ADD_AUTO_INDEX);
                            pModule->SetName(module.GetProductName().c_str());
                            pModule->SetRef(pChassis->GetKey());
                        }
                    }
                }
            }
        }
    } catch (...) {
        WriteException("BuildNetworkTree");
    }
    // Runs on both paths, so the record holds no identity data once the tree step ends.
    pDevice->pChassis.reset();
    pDevice->vecModules.clear();
    pDevice->pDevice.reset();
}

CString CUserRuleNameNetEquipment::GetValue(CAppParam* pParam)
{
    // This placeholder stays unless the group has NET_IPADDR and its formatted value can be read.
    // Otherwise the label is the name, " : ", then that value.
    CString strLabel = "[???.???.???.???]";
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    CString strAddress;
    if (pGroup != nullptr && pGroup->_GetAt("NET_IPADDR") != nullptr &&
        pGroup->FindFmtValue("NET_IPADDR", strAddress, GetResources()))
        // The stored name: through the resources it would ask this rule again.
        strLabel = pGroup->GetName(nullptr) + " : " + strAddress;
    return strLabel;
}
