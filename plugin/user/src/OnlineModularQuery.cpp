// The modular query and the backplane scan of a detected device (the request
// engine's operations that read the device's EDS).
#include "user/OnlineEdsDevice.h"

#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "user/OnlineResource.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamRack.h"
#include "user/UserRuleCommandUpload.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"

#include "platform/Format.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The backplane reply starts with a 4-byte little-endian slot count followed by the chassis
// identity; shorter replies are rejected before any parsing.
constexpr size_t kBackplaneRecordSize = 14;
// In a slot's identity reply, offsets 0, 2 and 4 hold 16-bit little-endian words, 6 and 7 hold
// single bytes, 14 holds the name length, and the name starts at 15.
constexpr size_t kIdentityFixedSize = 15; // up to the name's length byte
// Caps the name copied from a slot reply, whatever length byte the device sends.
constexpr size_t kIdentityNameMax = 32;

// Prefers the library root from the EDS services and falls back to GetLibraryRoot when that is
// null.
CAppParamGroup* LibraryRoot()
{
    CAppParamGroup* pRoot = GetEdsServices().pLibraryRoot;
    return pRoot != nullptr ? pRoot : GetLibraryRoot();
}

// The same fallback applies to the folder: an empty services path means GetEdsLibraryPath is used.
// File names are appended to this string directly.
std::string LibraryFolder()
{
    const CString& str = GetEdsServices().strEdsLibraryPath;
    return str.IsEmpty() ? std::string(GetEdsLibraryPath().GetString()) : std::string(str.GetString());
}

// A clone of the library's template, analysed from the file; null on failure.
CAppParamGroup* AnalyseInto(CAnalyzeEDS& eds, const std::string& strPath)
{
    // Fails when the root has no ETHERNETIP_EDS group or Init(1) fails; Run fills a copy of the
    // template, not the template itself.
    CAppParamGroup* pRoot = LibraryRoot();
    CAppParam* pTemplate = pRoot != nullptr ? pRoot->_GetAt("ETHERNETIP_EDS") : nullptr;
    if (pTemplate == nullptr || pTemplate->GetGroup() == nullptr || !eds.Init(1))
        return nullptr;
    std::unique_ptr<CAppParam> pCopy(CopyParamTree(pTemplate));
    if (pCopy == nullptr || pCopy->GetGroup() == nullptr)
        return nullptr;
    BOOL bWarning = FALSE;
    if (!eds.Run(strPath.c_str(), pCopy->GetGroup(), &bWarning))
        return nullptr;
    // Releasing hands the analysed copy to the caller; every earlier return lets the unique_ptr
    // delete it.
    return static_cast<CAppParamGroup*>(pCopy.release());
}

// Little-endian 16-bit read: bytes 0x34, 0x12 give 0x1234.
WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

} // namespace

// An identity whose found file name IsBareFileName rejects is refused before the name is joined to
// the library folder. The caller owns the returned group.
CAppParamGroup* COnlineEdsDevice::LoadEds(CEDSIdentity identity)
{
    if (!CEdsCatalog::IsBareFileName(identity.GetFoundFileName()))
        return nullptr;
    return AnalyseInto(m_eds, identity.GetFullPath(LibraryFolder()));
}

// SERVICE, PATTERN_SIZE and PATTERN must all exist. PATH is read without that check, so
// query.strPath keeps its prior value when PATH is absent.
BOOL COnlineEdsDevice::ReadModularQuery(CAppParamGroup* pEds, ST_MODULAR_QUERY& query)
{
    if (pEds->_GetAt("Modular\\Query\\SERVICE") == nullptr || pEds->_GetAt("Modular\\Query\\PATTERN_SIZE") == nullptr ||
        pEds->_GetAt("Modular\\Query\\PATTERN") == nullptr)
        return FALSE;
    pEds->GetValue("Modular\\Query\\SERVICE", query.dwService);
    pEds->GetValue("Modular\\Query\\PATTERN_SIZE", query.dwPatternSize);
    pEds->GetValue("Modular\\Query\\PATTERN", query.strPattern);
    pEds->GetValue("Modular\\Query\\PATH", query.strPath);
    return TRUE;
}

// Walks Port1, Port2 and so on until a port has no "Port Type Name". The first port typed
// 1_Virtual_Backplane that has both Port Object and Port Number wins. Such a port missing either
// key is skipped rather than failing the search.
BOOL COnlineEdsDevice::FindBackplanePort(CAppParamGroup* pEds, ST_BACKPLANE_PORT& port)
{
    for (int n = 1;; ++n) {
        const CString strPort = CheckedFormat("Port\\Port%d\\", n);
        CString strType;
        if (pEds->_GetAt(strPort + "Port Type Name") == nullptr)
            return FALSE;
        pEds->GetValue(strPort + "Port Type Name", strType);
        if (strType == "1_Virtual_Backplane" && pEds->_GetAt(strPort + "Port Object") != nullptr &&
            pEds->_GetAt(strPort + "Port Number") != nullptr) {
            pEds->GetValue(strPort + "Port Object", port.strObjectPath);
            pEds->GetValue(strPort + "Port Number", port.dwPortNumber);
            return TRUE;
        }
    }
}

// For each RACK* entry under Modular, looks up the rack's EDS in the catalogue, analyses it and
// compares its DefineSlotsInRack with wSlotCount. For example, 36 reply bytes with a pattern size
// of 4 give wSlotCount 10, so only a rack defining 10 slots matches. pDevice->pChassis must
// already exist.
BOOL COnlineEdsDevice::FindRackBySlotCount(CAppParamGroup* pEds, ST_DETECTED_DEVICE* pDevice)
{
    CAppParam* pModularParam = pEds->_GetAt("Modular");
    CAppParamGroup* pModular = pModularParam != nullptr ? pModularParam->GetGroup() : nullptr;
    if (pModular == nullptr)
        return FALSE;
    for (POSITION pos = pModular->GetStartPosition(); pos != nullptr;) {
        auto* pRack = dynamic_cast<CUserParamRack*>(pModular->GetNextPtr("RACK*", pos));
        if (pRack == nullptr)
            continue;
        const std::string strFile = pRack->GetEdsFileName().GetString();
        pDevice->pChassis->SetFromFileName(strFile);
        pDevice->pChassis->FindInCatalog(GetLibraryCatalog(), 0);
        // Racks that are not in the catalogue or have a non-bare file name are skipped. A found
        // rack whose EDS fails to analyse, or that lacks DefineSlotsInRack, ends the whole search
        // with FALSE.
        if (pDevice->pChassis->GetFoundFileName().empty() ||
            !CEdsCatalog::IsBareFileName(pDevice->pChassis->GetFoundFileName()))
            continue;
        CAnalyzeEDS eds;
        std::unique_ptr<CAppParamGroup> pChassisEds(
            AnalyseInto(eds, LibraryFolder() + pDevice->pChassis->GetFoundFileName()));
        if (pChassisEds == nullptr || pChassisEds->_GetAt("Modular\\DefineSlotsInRack") == nullptr)
            return FALSE;
        DWORD dwSlots = 0;
        pChassisEds->GetValue("Modular\\DefineSlotsInRack", dwSlots);
        if (dwSlots == pDevice->wSlotCount) {
            pDevice->pChassis->SetFromFileName(strFile);
            return TRUE;
        }
    }
    return FALSE;
}

// Turns each dwPatternSize-byte entry into spaced hex text such as "01 0A FF" and compares it with
// the EDS pattern. An equal entry counts as an empty slot. Entry k maps to slot k+1, because slot
// 0 is the device itself. The return counts non-empty entries, including ones that could not be
// stored.
WORD COnlineEdsDevice::FillModulesFromPattern(size_t nSize, const ST_MODULAR_QUERY& query, const BYTE* pbyData,
                                              ST_DETECTED_DEVICE* pDevice)
{
    WORD wCount = 0;
    if (query.dwPatternSize == 0)
        return 0;
    size_t nSlot = 1;
    // Whole entries only: a partial last entry is ignored.
    for (size_t nOffset = 0; nOffset + query.dwPatternSize <= nSize; nOffset += query.dwPatternSize, ++nSlot) {
        std::string strEntry;
        for (size_t i = 0; i < query.dwPatternSize; ++i)
            strEntry += std::string(i != 0 ? " " : "") + CheckedFormat("%02X", pbyData[nOffset + i]).GetString();
        if (strEntry == query.strPattern.GetString())
            continue;
        ++wCount;
        // A module is filled in only when its slot exists and a chassis identity is set, because
        // FindModuleInCatalog matches against that chassis.
        if (nSlot < pDevice->vecModules.size() && pDevice->pChassis != nullptr) {
            pDevice->vecModules[nSlot].SetExternalId(strEntry);
            pDevice->vecModules[nSlot].FindModuleInCatalog(GetLibraryCatalog(), *pDevice->pChassis);
        }
    }
    return wCount;
}

// Looks the chassis up in the catalogue and stores the low 16 bits of the reported slot count. It
// succeeds only when one of the device's RACK* entries names the same EDS file as the found
// chassis. wSlotCount is set even when no rack matches.
BOOL COnlineEdsDevice::CheckBackplaneRack(CAppParamGroup* pEds, ST_DETECTED_DEVICE* pDevice,
                                          ST_BACKPLANE_RECORD record)
{
    CEDSIdentity& chassis = *pDevice->pChassis;
    chassis.FindInCatalog(GetLibraryCatalog(), 0);
    if (chassis.GetFoundFileName().empty())
        return FALSE;
    pDevice->wSlotCount = static_cast<WORD>(record.dwSlotCount & 0xFFFF);
    CAppParam* pModularParam = pEds->_GetAt("Modular");
    CAppParamGroup* pModular = pModularParam != nullptr ? pModularParam->GetGroup() : nullptr;
    if (pModular == nullptr)
        return FALSE;
    for (POSITION pos = pModular->GetStartPosition(); pos != nullptr;) {
        auto* pRack = dynamic_cast<CUserParamRack*>(pModular->GetNextPtr("RACK*", pos));
        if (pRack != nullptr && std::string(pRack->GetEdsFileName().GetString()) == chassis.GetFoundFileName())
            return TRUE;
    }
    return FALSE;
}

// An EDS that has Modular\Query\PATH is queried with its own service and pattern; any other EDS
// gets a backplane scan. m_bySendMode is cleared before either request, and the loaded EDS is
// freed when this returns.
BOOL COnlineEdsDevice::QueryModules(CEDSIdentity identity, ST_DETECTED_DEVICE* pDevice, DWORD*)
{
    if (pDevice == nullptr)
        return FALSE;
    // Freed on every way out, an exception included.
    std::unique_ptr<CAppParamGroup> pEds(LoadEds(identity));
    if (pEds == nullptr)
        return FALSE;
    m_bySendMode = 0;
    if (pEds->_GetAt("Modular\\Query\\PATH") != nullptr)
        return RunModularQuery(pEds.get(), identity, pDevice);
    return RunBackplaneScan(pEds.get(), identity, pDevice);
}

// Converts the path text into request path bytes and sends one request with no request data. A
// transmit failure returns FALSE. A non-zero general status also returns FALSE and is kept in
// m_dwStatus. wDataSize is written only on success.
BOOL COnlineEdsDevice::RequestPath(WORD wDeviceId, BYTE byService, const CString& strPath, BYTE* pbyData,
                                   WORD& wDataSize)
{
    BYTE abyPath[MAX_PATH_TEXT_BYTES] = {};
    BOOL bPathOk = FALSE;
    const BYTE byWords = ParsePathText(strPath, abyPath, sizeof abyPath, &bPathOk);
    if (!bPathOk)
        return FALSE;
    const ST_MR_REQUEST request{byService, byWords, abyPath, 0, nullptr};
    BYTE abyAdditional[REPLY_BUFFER_BYTES] = {};
    ST_MR_REPLY reply{};
    reply.pbyAdditional = abyAdditional;
    reply.pbyData = pbyData;
    DWORD dwStatus = 0;
    if (!Transmit(wDeviceId, &request, &reply, &dwStatus))
        return FALSE;
    if (reply.byGeneralStatus != 0) {
        m_dwStatus = reply.byGeneralStatus;
        return FALSE;
    }
    wDataSize = reply.wDataSize;
    return TRUE;
}

BOOL COnlineEdsDevice::RunModularQuery(CAppParamGroup* pEds, const CEDSIdentity& identity, ST_DETECTED_DEVICE* pDevice)
{
    ST_MODULAR_QUERY query;
    if (!ReadModularQuery(pEds, query))
        return FALSE;
    // The chassis identity is created before the request so that FindRackBySlotCount and
    // FillModulesFromPattern can dereference it.
    pDevice->pChassis = std::make_unique<CEDSIdentity>();
    BYTE abyData[REPLY_BUFFER_BYTES] = {};
    WORD wDataSize = 0;
    if (!RequestPath(pDevice->byDeviceId, static_cast<BYTE>(query.dwService & 0xFF), query.strPath, abyData,
                     wDataSize))
        return FALSE;
    if (query.dwPatternSize == 0)
        return FALSE; // no slots
    // Division rounds down, so a trailing partial entry is dropped. One is added for the device
    // itself in slot 0: 36 bytes / 4 gives 9 entries and 10 slots.
    const size_t nEntries = wDataSize / query.dwPatternSize;
    pDevice->wSlotCount = static_cast<WORD>(nEntries + 1);
    pDevice->vecModules.assign(nEntries + 1, CEDSIdentity());
    pDevice->vecModules[0] = identity;
    // A missing chassis only writes a message, and the query still succeeds. The address bytes are
    // printed in their memory order.
    if (!FindRackBySlotCount(pEds, pDevice)) {
        const BYTE* pby = reinterpret_cast<const BYTE*>(&pDevice->station.dwAdrIP);
        WriteOutput(CheckedFormat(LoadResourceString(IDS_SCAN_NO_CHASSIS), pby[0], pby[1], pby[2], pby[3]), 0);
    }
    pDevice->wModuleCount = FillModulesFromPattern(wDataSize, query, abyData, pDevice);
    return TRUE;
}

BOOL COnlineEdsDevice::RunBackplaneScan(CAppParamGroup* pEds, const CEDSIdentity& identity, ST_DETECTED_DEVICE* pDevice)
{
    pDevice->wSlotCount = 0;
    ST_BACKPLANE_PORT port;
    if (!FindBackplanePort(pEds, port))
        return FALSE; // not modular
    BYTE abyData[REPLY_BUFFER_BYTES] = {};
    WORD wDataSize = 0;
    // Reads the backplane port's object with a fixed service over the EDS-given path; its reply
    // supplies the slot count and the chassis identity.
    if (!RequestPath(pDevice->byDeviceId, 0x01, port.strObjectPath, abyData, wDataSize))
        return FALSE;
    // Fewer than 14 bytes cannot hold the slot count and the chassis identity, so the scan fails.
    if (wDataSize < kBackplaneRecordSize)
        return FALSE;
    ST_BACKPLANE_RECORD record;
    record.dwSlotCount = DWORD(abyData[0]) | (DWORD(abyData[1]) << 8) | (DWORD(abyData[2]) << 16) |
                         (DWORD(abyData[3]) << 24);
    // The chassis identity follows the slot count in the record.
    pDevice->pChassis = std::make_unique<CEDSIdentity>();
    pDevice->pChassis->SetIdentity(abyData, wDataSize);
    // Slot numbers are 8 bit: no slots, or more than a route can name, end the query at once.
    if (record.dwSlotCount == 0 || record.dwSlotCount > 255 || !CheckBackplaneRack(pEds, pDevice, record)) {
        pDevice->wSlotCount = 0;
        return FALSE;
    }
    // vecModules is sized from the 16-bit slot count that CheckBackplaneRack stored. Slot 0 holds
    // the device's own identity, and slots 1 to n-1 are queried one by one.
    pDevice->vecModules.assign(pDevice->wSlotCount, CEDSIdentity());
    pDevice->vecModules[0] = identity;

    static const BYTE kConnectionManager[] = {0x20, 0x06, 0x24, 0x01};
    static const BYTE kIdentity[] = {0x20, 0x01, 0x24, 0x01};
    // Each slot gets an unconnected send that wraps an identity read and is routed by the slot
    // number. For example, a count of 4 queries slots 1, 2 and 3.
    for (WORD wSlot = 1; wSlot < pDevice->wSlotCount; ++wSlot) {
        BYTE abyOuterData[MAX_REQUEST_BYTES] = {};
        ST_MR_REQUEST outer{0x52, 2, kConnectionManager, 0, abyOuterData};
        const ST_MR_REQUEST embedded{0x01, 2, kIdentity, 0, nullptr};
        const BYTE abyRoute[] = {0x01, static_cast<BYTE>(wSlot)};
        const ST_UNCONNECTED_SEND params{0x06, 0x9A, 6, nullptr, 1, 0, abyRoute};
        // Each slot starts from a cleared reply.
        BYTE abyAdditional[REPLY_BUFFER_BYTES] = {};
        std::memset(abyData, 0, sizeof abyData);
        ST_MR_REPLY reply{};
        reply.pbyAdditional = abyAdditional;
        reply.pbyData = abyData;
        DWORD dwStatus = 0;
        UnconnectedSend(pDevice->byDeviceId, &outer, &embedded, params, &reply, &dwStatus);
        if (dwStatus != 0)
            continue; // no reply at all: the slot stays empty
        // A device that answers with an error status ends the whole scan, unlike a slot that gives
        // no reply.
        if (reply.byGeneralStatus != 0) {
            m_dwStatus = reply.byGeneralStatus;
            return FALSE;
        }
        // A reply too short for the fixed part leaves the slot empty rather than reading past the
        // data.
        if (reply.wDataSize < kIdentityFixedSize)
            continue;
        CEDSIdentity& module = pDevice->vecModules[wSlot];
        module.SetIdentity(Word(abyData), Word(abyData + 2), Word(abyData + 4), abyData[6], abyData[7]);
        // The name length is the smallest of the declared length, 32 and the bytes actually
        // returned. A 40-byte reply declaring 50 gives min(50, 32, 25) = 25.
        const size_t nName = std::min<size_t>({abyData[14], kIdentityNameMax, reply.wDataSize - kIdentityFixedSize});
        module.SetProductName(std::string(reinterpret_cast<const char*>(abyData + kIdentityFixedSize), nName));
        // The module is matched in the catalogue first, and then its file is looked for in the
        // same library folder used for the EDS loads.
        module.FindInCatalog(GetLibraryCatalog(), 1);
        module.IsFileInLibrary(LibraryFolder());
    }
    return TRUE;
}
